// Types of folderLoops.js for the test that uses its graph.
export function unitOf(srcRoot: string, path: string): string | null;
export function unitGraph(srcRoot: string): Map<string, Set<string>>;
export function reaches(uses: Map<string, Set<string>>, start: string, goal: string): boolean;
declare const plugin: { rules: Record<string, unknown> };
export default plugin;
