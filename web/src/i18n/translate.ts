// Looking a dotted key up in a dictionary, with the English fallback and
// named placeholders.

export type DictionaryTree = { readonly [key: string]: string | DictionaryTree };

export type TranslationValues = Record<string, string | number | boolean | null | undefined>;

/** The text the key names, when the walk ends on a text. */
export function lookup(dictionary: DictionaryTree | undefined, key: string): string | undefined {
  let node: string | DictionaryTree | undefined = dictionary;
  for (const part of key.split(".")) {
    if (node === undefined || typeof node === "string" || !Object.prototype.hasOwnProperty.call(node, part)) {
      return undefined;
    }
    node = node[part];
  }
  return typeof node === "string" ? node : undefined;
}

/** Each named value replaces the first "{name}" only. */
export function fillPlaceholders(text: string, values?: TranslationValues): string {
  if (!values) return text;
  let result = text;
  for (const [name, value] of Object.entries(values)) {
    result = result.replace("{" + name + "}", () => String(value));
  }
  return result;
}

export function translate(
  key: string,
  dictionary: DictionaryTree | undefined,
  fallback: DictionaryTree,
  values?: TranslationValues,
): string {
  const text = lookup(dictionary, key) ?? lookup(fallback, key) ?? key;
  return fillPlaceholders(text, values);
}
