// The one error class of file exchange: packing, unpacking and the XML
// export's refusals. Its sentence is shown as it stands (passed through the
// dictionary, which holds only the ones meant to be translated).

export class ErroreScambio extends Error {
  override name = "ErroreScambio";
}

/**
 * An encrypted ZIP read without a password: the caller asks for one and
 * tries again. Never shown to the user.
 */
export class ErrorePasswordZipMancante extends ErroreScambio {
  override name = "ErrorePasswordZipMancante";
  constructor() {
    super("Password dello ZIP sbagliata, o archivio rovinato.");
  }
}
