import { describe, expect, it } from "vitest";
import { attributiXml, scorriXml } from "./scorri-xml";

/** What the scan hands over, one short text per part: "<a k=v/>", "</a>", "t:…", "cdata:…". */
function parti(xml: string): string[] {
  const fuori: string[] = [];
  scorriXml(xml, {
    apre: (nome, da, a, vuota) => {
      const attr = attributiXml(xml, da, a).map(([k, v]) => ` ${k}=${v}`);
      fuori.push(`<${nome}${attr.join("")}${vuota ? "/" : ""}>`);
    },
    chiude: (nome) => fuori.push(`</${nome}>`),
    testo: (da, a, cdata) => fuori.push((cdata ? "cdata:" : "t:") + xml.slice(da, a)),
  });
  return fuori;
}

describe("one pass over XML", () => {
  it.each([
    ["tags, text and an empty element", `<a x="1">hi<b/></a>`, ["<a x=1>", "t:hi", "<b/>", "</a>"]],
    ["prefixes kept as written", `<x:c r="A1"/>`, ["<x:c r=A1/>"]],
    ["a quoted > belongs to the value", `<a t="1>2">`, ["<a t=1>2>"]],
    ["single quotes and spaces around =", `<a k = 'v' />`, ["<a k=v/>"]],
    [
      "comments, declarations and instructions are dropped",
      `<?xml v?><!DOCTYPE d><!-- c -->x`,
      ["t:x"],
    ],
    [
      "CDATA is handed over as it is",
      `<a><![CDATA[<b>&amp;]]></a>`,
      ["<a>", "cdata:<b>&amp;", "</a>"],
    ],
    ["a < before a space is text", `a < b <c/>`, ["t:a < b ", "<c/>"]],
    ["a head cut short by a < is text", `<a x <b>`, ["t:<a x ", "<b>"]],
    ["a quote left open fails its head at the next <", `<a x="1<b>`, ['t:<a x="1', "<b>"]],
    ["a head with no > is text", `t<row r="1"`, ['t:t<row r="1"']],
    [
      "an unclosed comment is text, later tags still read",
      `<!-- x <a>y</a>`,
      ["t:<!-- x ", "<a>", "t:y", "</a>"],
    ],
    ["an unclosed CDATA is text", `<![CDATA[ x <b/>`, ["t:<![CDATA[ x ", "<b/>"]],
    ["a closing tag with junk before its >", `</a  x>`, ["</a>"]],
  ])("%s", (_, xml, attese) => {
    expect(parti(xml)).toEqual(attese);
  });

  it("reads only the range it is given", () => {
    const xml = `<a><b>x</b></a>`;
    const fuori: string[] = [];
    scorriXml(
      xml,
      {
        apre: (n) => fuori.push(n),
        chiude: (n) => fuori.push("/" + n),
        testo: (da, a) => fuori.push(xml.slice(da, a)),
      },
      3,
      11,
    );
    expect(fuori).toEqual(["b", "x", "/b"]);
  });

  it.each([
    [
      "names without = or quotes give nothing",
      ` a b= c="" d='x' e=f g="y"`,
      [
        ["c", ""],
        ["d", "x"],
        ["g", "y"],
      ],
    ],
    ["a stray quoted value is skipped whole", ` "a=b" c="d"`, [["c", "d"]]],
    [
      "repeated names are all given, in order",
      ` r="1" r="2"`,
      [
        ["r", "1"],
        ["r", "2"],
      ],
    ],
  ])("attributes: %s", (_, testa, attesi) => {
    expect(attributiXml(testa, 0, testa.length)).toEqual(attesi);
  });
});
