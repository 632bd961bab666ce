// Types of the fake Google, for the unit tests that run it in process.

export interface GuastoFinto {
  percorso: string;
  metodo?: string;
  stato?: number;
  corpo?: string;
  quota?: boolean;
  ritardo?: number;
  volte?: number;
  tronca?: boolean;
}

export interface FileFinto {
  id: string;
  name: string;
  mimeType: string;
  parents: string[];
  appProperties: Record<string, string>;
  md5Checksum: string;
  contenuto: string;
  revisioni: { id: string; modifiedTime: string; md5Checksum: string }[];
}

export interface GoogleFinto {
  origine: string;
  porta: number;
  guasto(g: GuastoFinto): void;
  togliGuasti(): void;
  revoca(): void;
  permesso(email?: string): string;
  crea(
    meta: { name: string; parents?: string[]; mimeType?: string },
    contenuto?: Uint8Array | null,
    email?: string,
  ): string;
  avanza(ms: number): void;
  file(id: string): FileFinto | null;
  fileChiamati(nome: string): FileFinto[];
  stato(): {
    consensi: string[];
    richieste: { metodo: string; percorso: string; query: string; byte: number }[];
    ultimoCorpoToken: Record<string, string> | null;
    rinnovi: { token: string; email: string; revocato: boolean }[];
    file: { id: string; name: string; revisioni: number }[];
  };
  dati: { email: string; consenso: string };
  sospendi(): Promise<void>;
  riprendi(): Promise<void>;
  ferma(): Promise<void>;
}

export function avviaGoogleFinto(opzioni?: {
  clienti?: { id: string; segreto?: string }[];
  email?: string;
  porta?: number;
}): Promise<GoogleFinto>;

export function analizzaQuery(q: string): unknown[];
export function leggiMultipart(
  corpo: Uint8Array,
  tipo: string,
): { meta: Record<string, unknown>; contenuto: Uint8Array };
export const CORPO_QUOTA: string;
export const AMBITO: string;
export const URI_DESKTOP: string;
