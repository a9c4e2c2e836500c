import type { ReactNode } from "react";

export function Section({ title, children, id }: { title: string; children: ReactNode; id: string }) {
  return (
    <section className="cvl-bo-section cvl-web-section" data-section={id}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}
