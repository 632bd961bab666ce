// Creates a Bunch through the interface in a plain browser (Playwright), in
// the browser's private storage, as the browser tests start from one:
// the panel's "Crea un Bunch", the form filled and sent, the browser's
// storage chosen as its place. Answers once the new Bunch's logins show.
export async function creaBunchNelBrowser(pagina, password, nome = "Personale") {
  await pagina.getByRole("button", { name: "Crea un Bunch" }).first().click();
  const d = pagina.locator("dialog[open]");
  await d.locator('[name="nome"]').fill(nome);
  await d.locator('[name="password"]').fill(password);
  await d.locator('[name="ripeti"]').fill(password);
  await d.locator('[name="capito"]').check();
  await d.locator("form").evaluate((f) => f.requestSubmit());
  await pagina.locator('dialog[open] .scelta[data-tipo="browser"]').click();
  await pagina.waitForFunction(() => location.hash === "#/login", null, { timeout: 60_000 });
}
