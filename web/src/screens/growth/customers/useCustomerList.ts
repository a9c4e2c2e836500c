// The customer list's filters and pages. The search applies 300 ms after the
// last keystroke; any other filter change applies at once and takes the
// search typed so far with it, so both go out in one request. Every change
// goes back to page 1, and only the newest request's answer is shown.
import { useCallback, useEffect, useRef, useState } from "react";
import { growthApi } from "../data/growthApi";
import type { CustomerFilters, GrowthCustomer, Page } from "../data/customerRecords";
import { SEARCH_DELAY_MS, SEARCH_MAX_LENGTH } from "./customerRules";

export const NO_FILTERS: CustomerFilters = {
  q: "",
  valueSegment: "",
  activityStatus: "",
  channel: "",
  sort: "last_order",
  direction: "",
};

export function filtersSet(f: CustomerFilters): boolean {
  return f.q.trim() !== "" || f.valueSegment !== "" || f.activityStatus !== "" || f.channel !== "";
}

export interface CustomerListState {
  typed: string;
  filters: CustomerFilters;
  page: number;
  list: Page<GrowthCustomer> | null;
  error: string | null;
  loading: boolean;
  type(text: string): void;
  change(patch: Partial<Omit<CustomerFilters, "q">>): void;
  clear(): void;
  goTo(page: number): void;
  retry(): void;
}

export function useCustomerList(tenantId: string): CustomerListState {
  const [typed, setTyped] = useState("");
  const [applied, setApplied] = useState({ filters: NO_FILTERS, page: 1, round: 0 });
  const [answer, setAnswer] = useState<{
    key: string;
    list: Page<GrowthCustomer> | null;
    error: string | null;
  }>({ key: "", list: null, error: null });
  const key = JSON.stringify([tenantId, applied]);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latest = useRef(0);
  const typedRef = useRef("");

  useEffect(() => () => clearTimeout(timer.current), []);

  const type = useCallback((text: string) => {
    const value = text.slice(0, SEARCH_MAX_LENGTH);
    typedRef.current = value;
    setTyped(value);
    clearTimeout(timer.current);
    timer.current = setTimeout(
      () => setApplied((a) => ({ ...a, filters: { ...a.filters, q: value }, page: 1 })),
      SEARCH_DELAY_MS,
    );
  }, []);

  const change = useCallback((patch: Partial<Omit<CustomerFilters, "q">>) => {
    clearTimeout(timer.current);
    setApplied((a) => ({ ...a, filters: { ...a.filters, ...patch, q: typedRef.current }, page: 1 }));
  }, []);

  const clear = useCallback(() => {
    clearTimeout(timer.current);
    typedRef.current = "";
    setTyped("");
    setApplied((a) => ({ ...a, filters: { ...NO_FILTERS, sort: a.filters.sort }, page: 1 }));
  }, []);

  const goTo = useCallback((page: number) => setApplied((a) => ({ ...a, page })), []);
  const retry = useCallback(() => setApplied((a) => ({ ...a, round: a.round + 1 })), []);

  useEffect(() => {
    if (tenantId === "") return;
    const id = ++latest.current;
    const controller = new AbortController();
    growthApi.getCustomers(tenantId, applied.filters, applied.page, { signal: controller.signal }).then(
      (list) => {
        if (id !== latest.current) return;
        setAnswer({ key, list, error: null });
      },
      (e: unknown) => {
        if (id !== latest.current) return;
        setAnswer({ key, list: null, error: e instanceof Error ? e.message : String(e) });
      },
    );
    return () => controller.abort();
  }, [tenantId, applied, key]);

  return {
    typed,
    filters: applied.filters,
    page: applied.page,
    list: answer.list,
    error: answer.error,
    loading: answer.key !== key,
    type,
    change,
    clear,
    goTo,
    retry,
  };
}
