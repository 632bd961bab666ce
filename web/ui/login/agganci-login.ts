// Seams the screens above the login list fill in when they load: the list
// cannot import them, and shows their actions only once they are there.

import type { Interfaccia } from "../guscio";
import type { VoceMenu } from "../kit";

export const agganciLogin: {
  /** The actions an empty Bunch's list offers beside "Nuovo login": the imports and the sheet. */
  azioniBunchVuoto: ((ui: Interfaccia) => VoceMenu[]) | null;
} = { azioniBunchVuoto: null };
