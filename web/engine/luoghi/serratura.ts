// An exclusive section inside the page.
//
// The page has one event loop, but every storage operation awaits, so two
// tasks of the same page (an opening, a synchronisation, a repair) can
// interleave on one file. `esegui` queues each function behind everything
// queued before it, so a read-then-write runs without another task's write
// slipping in between.

export class Serratura {
  /** Tail of the chain: settles when everything queued so far has ended. */
  coda: Promise<void> = Promise.resolve();
  /** True while a function runs inside the section. */
  occupata = false;

  /**
   * Runs `fn` after every function queued before it and answers its result
   * or failure. A failure never breaks the chain for the functions queued
   * after it.
   */
  esegui<T>(fn: () => T | Promise<T>): Promise<T> {
    const turno = this.coda.then(async () => {
      this.occupata = true;
      try {
        return await fn();
      } finally {
        this.occupata = false;
      }
    });
    this.coda = turno.then(
      () => undefined,
      () => undefined,
    );
    return turno;
  }
}
