# Authenticode signing of the Windows packages with osslsigncode, sourced by
# make-packages.sh. The certificate comes from the environment:
#   VARNEL_SIGN_PKCS12     a PKCS#12 file (.pfx, .p12) with the certificate,
#                          its chain and its private key;
#   VARNEL_SIGN_PASSWORD   that file's password (may be unset for none);
# or
#   VARNEL_SIGN_CERT       the certificate and its chain (PEM or DER), and
#   VARNEL_SIGN_KEY        its private key (PEM or DER, unencrypted);
# and, with either,
#   VARNEL_SIGN_TIMESTAMP  a time-stamping server's URL (RFC 3161), so the
#                          signature outlives the certificate.

# Whether a certificate was given; fails with a line on standard error when
# one was given only in part.
varnel_signing_configured() {
    if [[ -n "${VARNEL_SIGN_PKCS12:-}" ]]; then
        [[ -r "$VARNEL_SIGN_PKCS12" ]] || {
            echo "Varnel: VARNEL_SIGN_PKCS12 names no readable file: $VARNEL_SIGN_PKCS12" >&2
            exit 1
        }
        return 0
    fi
    if [[ -n "${VARNEL_SIGN_CERT:-}${VARNEL_SIGN_KEY:-}" ]]; then
        [[ -r "${VARNEL_SIGN_CERT:-}" && -r "${VARNEL_SIGN_KEY:-}" ]] || {
            echo "Varnel: VARNEL_SIGN_CERT and VARNEL_SIGN_KEY must both name readable files" >&2
            exit 1
        }
        return 0
    fi
    return 1
}

# varnel_sign FILE...: signs each file in place (an exe, an installer or an
# MSI), with SHA-256, the program's name and, when given, a time stamp.
varnel_sign() {
    local file signed
    local -a credentials
    if [[ -n "${VARNEL_SIGN_PKCS12:-}" ]]; then
        credentials=(-pkcs12 "$VARNEL_SIGN_PKCS12")
    else
        credentials=(-certs "$VARNEL_SIGN_CERT" -key "$VARNEL_SIGN_KEY")
    fi
    for file in "$@"; do
        signed="$file.signed"
        rm -f "$signed"
        # The password goes through a pipe, never the command line that any
        # local user can read.
        if ! osslsigncode sign "${credentials[@]}" \
            ${VARNEL_SIGN_PKCS12:+-readpass <(printf '%s' "${VARNEL_SIGN_PASSWORD:-}")} \
            -h sha256 -n Varnel ${VARNEL_SIGN_TIMESTAMP:+-ts "$VARNEL_SIGN_TIMESTAMP"} \
            -in "$file" -out "$signed" >"$signed.log" 2>&1; then
            cat "$signed.log" >&2
            rm -f "$signed" "$signed.log"
            echo "Varnel: cannot sign $file" >&2
            exit 1
        fi
        rm -f "$signed.log"
        mv "$signed" "$file"
    done
}
