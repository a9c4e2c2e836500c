import type { Notice } from "./useNotice";

export function NoticeLine({ notice }: { notice: Notice | null }) {
  if (!notice) return null;
  return (
    <p className={notice.error ? "cvl-bo-error cvl-web-notice" : "cvl-web-notice"} role="status">
      {notice.text}
    </p>
  );
}
