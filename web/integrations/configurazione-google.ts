// Where Google is, for the page: the one scope, the OAuth client of the
// browser sign-in, the accounts origin, the Drive API and upload bases, the
// Drive web host and the sign-in script. Google's values are compiled in;
// the web client id is a build setting (MORVEL_GOOGLE_CLIENT_WEB, read by the
// Vite define). Only a test build honours a fake Google on the loopback,
// which the host (desktop test build) or the test (browser) names in
// `__MORVEL_SERVIZI__`. The page's content-security policy is generated from
// the same values (vite.config.ts), so a test build can reach its fake.
//
// The breach check's range address sits here too: the published one compiled
// in, a fake on the loopback only in a test build told of one.
//
// Nothing here touches the DOM when loaded: the build configuration imports
// it.

/** True only in the test build of the interface (Vite define). */
declare const __MORVEL_PROVA__: boolean;
/** The OAuth client id of the browser sign-in (Vite define; "" when not given). */
declare const __MORVEL_GOOGLE_CLIENT_WEB__: string;

export const ambitoDrive = "https://www.googleapis.com/auth/drive.file";

export interface ConfigurazioneGoogle {
  ambito: string;
  /** The OAuth client of the browser sign-in and of the desktop implicit flow; "" when not set. */
  clientWeb: string;
  /** Scheme and host of Google's accounts service, without "/". */
  origineAccount: string;
  autorizzazione: string;
  /** Drive API v3 base ("…/drive/v3") and its upload base ("…/upload/drive/v3"). */
  api: string;
  caricamenti: string;
  /** Drive's web links. */
  web: string;
  /** Google Identity Services' client script. */
  scriptGsi: string;
}

/** Google's own endpoints. */
export function googleReale(clientWeb: string): ConfigurazioneGoogle {
  return {
    ambito: ambitoDrive,
    clientWeb,
    origineAccount: "https://accounts.google.com",
    autorizzazione: "https://accounts.google.com/o/oauth2/v2/auth",
    api: "https://www.googleapis.com/drive/v3",
    caricamenti: "https://www.googleapis.com/upload/drive/v3",
    web: "https://drive.google.com",
    scriptGsi: "https://accounts.google.com/gsi/client",
  };
}

/** Every endpoint on one origin: a fake Google for tests. */
export function googleSu(origine: string, clientWeb: string): ConfigurazioneGoogle {
  return {
    ambito: ambitoDrive,
    clientWeb,
    origineAccount: origine,
    autorizzazione: origine + "/o/oauth2/v2/auth",
    api: origine + "/drive/v3",
    caricamenti: origine + "/upload/drive/v3",
    web: origine + "/web",
    scriptGsi: origine + "/gsi/client",
  };
}

/** What the host (or a test) says of the outside services before the page's scripts run. */
export interface ServiziOspite {
  /** The host's Google permission service is configured (desktop app only). */
  google?: boolean;
  /** Test builds only: the fake Google's origin, and its web client. */
  googleProva?: string;
  clientWebProva?: string;
  /** Test builds only: the origin of a fake breach-range service. */
  violazioniProva?: string;
}

export function serviziOspite(): ServiziOspite {
  const s = (globalThis as { __MORVEL_SERVIZI__?: unknown }).__MORVEL_SERVIZI__;
  return typeof s === "object" && s !== null ? (s as ServiziOspite) : {};
}

const origineLocale = /^http:\/\/127\.0\.0\.1:\d{1,5}$/;

function buildDiProva(): boolean {
  return typeof __MORVEL_PROVA__ !== "undefined" && __MORVEL_PROVA__;
}

function clientWebCompilato(): string {
  return typeof __MORVEL_GOOGLE_CLIENT_WEB__ === "string" ? __MORVEL_GOOGLE_CLIENT_WEB__ : "";
}

/**
 * The configuration of this page: Google's, or in a test build a fake on the
 * loopback when the page was told of one. A normal build never looks.
 */
export function configurazioneGoogle(
  servizi: ServiziOspite = serviziOspite(),
): ConfigurazioneGoogle {
  const prova = buildDiProva() ? servizi.googleProva : undefined;
  if (typeof prova === "string" && origineLocale.test(prova)) {
    return googleSu(prova, servizi.clientWebProva ?? clientWebCompilato());
  }
  return googleReale(clientWebCompilato());
}

/**
 * The Google entries of the page's content-security policy, by directive.
 * A test build may also reach a fake on any port of the loopback.
 */
export function fontiGooglePolitica(prova: boolean): {
  script: string[];
  stile: string[];
  connessioni: string[];
  cornici: string[];
} {
  const g = googleReale("");
  const api = new URL(g.api).origin;
  const connessioni = [api, g.origineAccount + "/gsi/"];
  if (prova) connessioni.push("http://127.0.0.1:*");
  return {
    script: [g.scriptGsi],
    stile: [g.origineAccount + "/gsi/style"],
    connessioni,
    cornici: [g.origineAccount + "/gsi/"],
  };
}

/** The published Have I Been Pwned range service (queries go to "/range/" and a prefix). */
export const violazioniReale = "https://api.pwnedpasswords.com";

/** The range address the breach check asks: the published one, or a test build's fake. */
export function indirizzoViolazioni(servizi: ServiziOspite = serviziOspite()): string {
  const prova = buildDiProva() ? servizi.violazioniProva : undefined;
  return typeof prova === "string" && origineLocale.test(prova) ? prova : violazioniReale;
}
