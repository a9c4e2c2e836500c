// Copies a text to the clipboard; false when the page may not write it
// (no permission, or an insecure origin without the clipboard API).
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
