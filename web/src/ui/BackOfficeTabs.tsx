// The back office's row of tabs, shared by its screens and forms.
export interface BackOfficeTabsProps<T extends string> {
  tabs: readonly T[];
  current: T;
  onChoose: (tab: T) => void;
  label: (tab: T) => string;
}

export function BackOfficeTabs<T extends string>({ tabs, current, onChoose, label }: BackOfficeTabsProps<T>) {
  return (
    <div className="cvl-bo-tabs" role="tablist">
      {tabs.map((name) => (
        <button
          key={name}
          type="button"
          role="tab"
          className="cvl-bo-tab"
          aria-selected={current === name}
          onClick={() => onChoose(name)}
        >
          {label(name)}
        </button>
      ))}
    </div>
  );
}
