import { describe, expect, it } from "vitest";
import { nomeDispositivoPredefinito } from "./avvio";

const FIREFOX_LINUX = "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";
const CHROME_WIN =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36";
const EDGE_WIN = CHROME_WIN + " Edg/126.0";
const SAFARI_IPHONE =
  "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1";
const ANDROID =
  "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36";
const WEBKITGTK =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";

describe("nomeDispositivoPredefinito", () => {
  it.each([
    [WEBKITGTK, true, "Linux · app"],
    [FIREFOX_LINUX, false, "Linux · Firefox"],
    [CHROME_WIN, false, "Windows · Chrome"],
    [EDGE_WIN, false, "Windows · Edge"],
    [SAFARI_IPHONE, false, "iPhone/iPad · Safari"],
    [ANDROID, false, "Android · Chrome"],
    ["curl/8", false, "dispositivo · browser"],
    ["linux firefox", false, "dispositivo · browser"],
  ])("%s (app: %s)", (ua, app, atteso) => {
    expect(nomeDispositivoPredefinito(ua, app)).toBe(atteso);
  });
});
