#!/bin/bash
# The plant's keys as an ICP-Brasil chain issues them, made afresh for a test in folder $1:
# a root and an intermediate, the plant's certificate with its CNPJ in the subject alternative
# name (otherName 2.16.76.1.3.3), as an A1 (planta.p12) and on a SoftHSM2 token (the A3, label
# r08, object planta, PIN 1234; its configuration in softhsm2.conf); an expired certificate
# (vencido.p12); another root, not trusted; a time-stamp authority's key and configuration.
# Every passphrase is "senha-de-teste".
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
umask 077

cat > extensions.cnf <<'CNF'
[intermediaria]
basicConstraints = critical, CA:true, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[planta]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, nonRepudiation
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181, email:ti@frigorifico.example
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[carimbo]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
CNF

key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1.key" 2>/dev/null; }
root() {
  key "$1"
  openssl req -x509 -new -key "$1.key" -subj "/C=BR/O=ICP-Teste/CN=$2" -days 3650 -out "$1.crt"
}
# issue NAME SUBJECT ISSUER SECTION DAYS
issue() {
  key "$1"
  openssl req -new -key "$1.key" -subj "$2" |
    openssl x509 -req -CA "$3.crt" -CAkey "$3.key" -CAcreateserial -days "$5" \
      -extfile extensions.cnf -extensions "$4" -out "$1.crt" 2>/dev/null
}

root raiz "Raiz de Teste do R08"
root outra-raiz "Outra Raiz"
issue intermediaria "/C=BR/O=ICP-Teste/CN=AC Intermediaria de Teste" raiz intermediaria 3650
issue planta "/C=BR/O=ICP-Teste/CN=FRIGORIFICO MODELO LTDA:11222333000181" intermediaria planta 365
issue vencido "/C=BR/O=ICP-Teste/CN=FRIGORIFICO VENCIDO LTDA" intermediaria planta -1
issue carimbo "/C=BR/O=ICP-Teste/CN=Carimbo de Tempo de Teste" raiz carimbo 3650

for who in planta vencido; do
  openssl pkcs12 -export -inkey "$who.key" -in "$who.crt" -certfile intermediaria.crt \
    -passout pass:senha-de-teste -out "$who.p12"
done

# The A3: the same key and certificate on a token.
mkdir -p tokens
printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$PWD" > softhsm2.conf
export SOFTHSM2_CONF=$PWD/softhsm2.conf
softhsm2-util --init-token --free --label r08 --pin 1234 --so-pin 12345678 >/dev/null
openssl pkcs8 -topk8 -nocrypt -in planta.key -out planta.p8
softhsm2-util --import planta.p8 --token r08 --label planta --id 01 --pin 1234 >/dev/null
openssl x509 -in planta.crt -outform DER -out planta.der
pkcs11-tool --module /usr/lib/softhsm/libsofthsm2.so --token-label r08 --login --pin 1234 \
  --write-object planta.der --type cert --id 01 --label planta >/dev/null 2>&1
rm planta.p8

# The time-stamp authority's configuration for openssl ts -reply.
echo 01 > carimbo.serial
cat > carimbo.cnf <<CNF
[tsa]
default_tsa = autoridade
[autoridade]
serial = $PWD/carimbo.serial
crypto_device = builtin
signer_cert = $PWD/carimbo.crt
signer_key = $PWD/carimbo.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
