// Sharing a text through the phone's own share sheet. Only the phone
// edition has the command; everywhere else the answer is false and the
// caller picks another way.

import { inAppAndroid, invoca } from "../engine/luoghi";

/** True when the phone opened its share sheet with the text; false elsewhere or on failure. */
export async function condividiTesto(titolo: string, testo: string): Promise<boolean> {
  if (!inAppAndroid()) return false;
  try {
    await invoca("condividi_testo", { titolo, testo });
    return true;
  } catch {
    return false;
  }
}
