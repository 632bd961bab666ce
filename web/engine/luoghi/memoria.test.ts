import { describe, expect, it } from "vitest";
import { FileMemoria, LuogoMemoria } from "./memoria";

const b = (...n: number[]) => new Uint8Array(n);

describe("LuogoMemoria", () => {
  it("writes once, never overwrites and hands out copies", async () => {
    const luogo = new LuogoMemoria();
    const dati = b(1, 2);
    expect(await luogo.scriviSeNonEsiste("seg/a", dati)).toBe(true);
    dati[0] = 9;
    expect(await luogo.scriviSeNonEsiste("seg/a", b(3))).toBe(false);
    const letto = (await luogo.leggi("seg/a"))!;
    letto[1] = 9;
    expect(await luogo.leggi("seg/a")).toEqual(b(1, 2));
    expect(await luogo.leggi("seg/b")).toBeNull();
    expect(await luogo.elenca("seg")).toEqual(["a"]);
    expect(await luogo.elenca("rec")).toEqual([]);
    await expect(luogo.scriviSeNonEsiste("..", b())).rejects.toThrow("Percorso non valido: ..");
  });

  it("a view read stays what was read when a repair puts other bytes under the name", async () => {
    const luogo = new LuogoMemoria();
    await luogo.scriviSeNonEsiste("seg/a", b(1, 2));
    const vista = (await luogo.leggiVista("seg/a"))!;
    expect(vista).toEqual(b(1, 2));
    await luogo.ripara("seg/a", b(7, 8));
    expect(vista).toEqual(b(1, 2));
    expect(await luogo.leggiVista("seg/a")).toEqual(b(7, 8));
    expect(await luogo.leggiVista("seg/b")).toBeNull();
    luogo.irraggiungibile = true;
    await expect(luogo.leggiVista("seg/a")).rejects.toThrow("non raggiungibile");
  });

  it("fails every operation while unreachable", async () => {
    const luogo = new LuogoMemoria("chiavetta");
    luogo.irraggiungibile = true;
    const testo = "Luogo «chiavetta» non raggiungibile.";
    await expect(luogo.elenca("seg")).rejects.toThrow(testo);
    await expect(luogo.leggi("morvel.json")).rejects.toThrow(testo);
    await expect(luogo.scriviSeNonEsiste("a", b())).rejects.toThrow(testo);
  });
});

describe("FileMemoria", () => {
  it("appends only at the length it was told, cutting what lies beyond the position", async () => {
    const file = new FileMemoria();
    expect(await file.accoda!(0, b(1, 2, 3), 1)).toBe(false);
    expect(file.dati).toBeNull();
    expect(await file.accoda!(0, b(1, 2, 3), 0)).toBe(true);
    expect(await file.accoda!(2, b(7), 3)).toBe(true);
    expect(file.dati).toEqual(b(1, 2, 7));
    expect(await file.accoda!(4, b(7), 3)).toBe(false);
  });

  it("shares its bytes, not its lock, with a view of another device", async () => {
    const file = new FileMemoria({ nome: "Casa.morvel", dati: b(1) });
    const altro = file.vistaSenzaBlocco();
    expect(altro.descrizione()).toBe("Casa.morvel (altro dispositivo)");
    await altro.accoda!(1, b(2), 1);
    expect(await file.leggi()).toEqual(b(1, 2));
    let dentro = false;
    const tenuto = file.conBlocco(async () => {
      dentro = true;
      await altro.conBlocco(async () => expect(dentro).toBe(true));
    });
    await tenuto;
  });

  it("grows in place, yet what it handed out stays what was read", async () => {
    const file = new FileMemoria();
    const casi: [posizione: number, dati: Uint8Array, atteso: Uint8Array][] = [
      [0, b(1, 2, 3), b(1, 2, 3)],
      [3, b(4, 5), b(1, 2, 3, 4, 5)],
      // Cutting the tail: the bytes a view covers are not written over.
      [2, b(9), b(1, 2, 9)],
      [3, new Uint8Array(5000).fill(6), new Uint8Array([1, 2, 9, ...new Uint8Array(5000).fill(6)])],
    ];
    const viste: [Uint8Array, Uint8Array][] = [];
    for (const [posizione, dati, atteso] of casi) {
      expect(await file.accoda!(posizione, dati, file.dati?.length ?? 0)).toBe(true);
      expect(file.dati).toEqual(atteso);
      const letta = (await file.leggiDa(0))!;
      expect(letta.lunghezza).toBe(atteso.length);
      expect(file.dati).toBe(file.dati);
      viste.push([letta.dati, atteso]);
      expect((await file.leggiDa(posizione))!.dati).toEqual(atteso.subarray(posizione));
    }
    for (const [vista, atteso] of viste) expect(vista).toEqual(atteso);
    expect(file.identita).toBe("memoria:0");
    const dato = b(7, 7);
    file.cambiaSulPosto(dato);
    expect(await file.accoda!(2, b(8), 2)).toBe(true);
    expect(dato).toEqual(b(7, 7));
    expect(await file.leggi()).toEqual(b(7, 7, 8));
  });
});
