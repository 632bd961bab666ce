/* Native side of the cryptography benchmark: the same operations as
 * cifratura.ts, with Debian's libsodium, printed as "name value" lines that
 * cifratura.sh reads. Build: cc -O2 cifratura_nativa.c -lsodium */
#include <sodium.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Seconds from the monotonic clock as a double, so the difference of two readings is elapsed time
   that clock changes cannot move. */
static double adesso(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* MB/s of encrypting and decrypting values of `n` bytes for about a second. */
static void aead(size_t n, const char *nome) {
    unsigned char chiave[32], nonce[24];
    /* The ciphertext buffer is `n + 16` because this AEAD appends a 16-byte tag to the message;
       `lc` later holds that full length. */
    unsigned char *chiaro = malloc(n), *cifrato = malloc(n + 16);
    unsigned long long lc, lp;
    randombytes_buf(chiave, sizeof chiave);
    randombytes_buf(chiaro, n);
    double inizio = adesso(), fine;
    size_t volte = 0;
    do {
        /* A fresh nonce is drawn on each pass, so its cost counts in the figure; the last nonce is
           kept and matches the ciphertext the decrypt loop reads. */
        randombytes_buf(nonce, sizeof nonce);
        crypto_aead_xchacha20poly1305_ietf_encrypt(cifrato, &lc, chiaro, n, (const unsigned char *)"ad", 2, NULL,
                                                   nonce, chiave);
        volte++;
    } while ((fine = adesso()) - inizio < 1.0);
    /* Megabytes per second: bytes handled over elapsed seconds over 1e6, e.g. 1024 bytes × 500,000
       passes in 1.0 s prints 512.00. */
    printf("cifra_%s %.2f\n", nome, (double)(n * volte) / (fine - inizio) / 1e6);
    inizio = adesso();
    volte = 0;
    do {
        /* The last ciphertext is decrypted over and over; a failed tag check ends with status 1 so
           no figure is printed for a broken round trip. */
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(chiaro, &lp, NULL, cifrato, lc, (const unsigned char *)"ad", 2,
                                                       nonce, chiave) != 0)
            exit(1);
        volte++;
    } while ((fine = adesso()) - inizio < 1.0);
    printf("decifra_%s %.2f\n", nome, (double)(n * volte) / (fine - inizio) / 1e6);
    free(chiaro);
    free(cifrato);
}

int main(void) {
    if (sodium_init() < 0) return 1;
    aead(1024, "1KiB");
    aead(1024 * 1024, "1MiB");

    size_t n = 1024 * 1024;
    unsigned char *dati = malloc(n), h[16];
    randombytes_buf(dati, n);
    double inizio = adesso(), fine;
    size_t volte = 0;
    do {
        crypto_generichash(h, sizeof h, dati, n, NULL, 0);
        volte++;
    } while ((fine = adesso()) - inizio < 1.0);
    printf("blake2b128_1MiB %.2f\n", (double)(n * volte) / (fine - inizio) / 1e6);
    free(dati);

    unsigned char chiave[32], sale[16] = {0};
    inizio = adesso();
    /* Three full derivations, and the printed time is their average in milliseconds. */
    for (int i = 0; i < 3; i++)
        if (crypto_pwhash(chiave, sizeof chiave, "password", 8, sale, 3, 134217728, crypto_pwhash_ALG_ARGON2ID13) != 0)
            return 1;
    printf("argon2id_predefinito_ms %.1f\n", (adesso() - inizio) / 3 * 1000);
    return 0;
}
