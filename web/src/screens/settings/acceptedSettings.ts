// The last value the cloud accepted for each settings field, so a failed save
// puts back that field alone, and never undoes a later save of it.
type Stored = Record<string, unknown>;

export class AcceptedSettings {
  private accepted: Stored;
  /** The newest save begun for each field. */
  private readonly begun = new Map<string, number>();
  /** The save whose value `accepted` holds for each field. */
  private readonly acceptedBy = new Map<string, number>();
  private tickets = 0;

  constructor(record: object) {
    this.accepted = { ...(record as Stored) };
  }

  /** Starts a save of these fields; the ticket names it when it settles. */
  begin(edit: Stored): number {
    const ticket = ++this.tickets;
    for (const key of Object.keys(edit)) this.begun.set(key, ticket);
    return ticket;
  }

  /** The cloud took the save: its values become the fields' fallbacks, unless a newer save's already are. */
  accept(ticket: number, edit: Stored): void {
    for (const [key, value] of Object.entries(edit)) {
      if ((this.acceptedBy.get(key) ?? 0) > ticket) continue;
      this.accepted[key] = value;
      this.acceptedBy.set(key, ticket);
    }
  }

  /** The cloud refused the save: the fields to put back, leaving those a newer save has taken over. */
  reject(ticket: number, edit: Stored): Stored {
    const restore: Stored = {};
    for (const key of Object.keys(edit)) {
      if (this.begun.get(key) === ticket) restore[key] = this.accepted[key];
    }
    return restore;
  }

  /** Values read back for display (secrets from the vault) for fields no save has touched. */
  seed(values: Stored): void {
    for (const [key, value] of Object.entries(values)) if (!this.begun.has(key)) this.accepted[key] = value;
  }

  /** The whole record went through at once. */
  acceptAll(record: object): void {
    const ticket = ++this.tickets;
    this.accept(ticket, { ...(record as Stored) });
  }

  record(): Stored {
    return { ...this.accepted };
  }
}
