// A Bunch's fingerprint as shown on its card and in the open dialog. It is a
// hash of the Bunch's id, the same on every draw: computed once per id, so a
// panel redrawn at each change does not hash every card again.

import { improntaBunch } from "../../engine/cripto";

const calcolate = new Map<string, string>();

/** The fingerprint of the Bunch `id`, as `improntaBunch` gives it. */
export function improntaDi(id: string): string {
  let fatta = calcolate.get(id);
  if (fatta === undefined) {
    fatta = improntaBunch(id);
    calcolate.set(id, fatta);
  }
  return fatta;
}
