"""The test certificate authority and the server certificate it signed."""

import os
import shutil
import subprocess
import tempfile

from .build import WINE_DIR

TLS_DIR = os.path.join(WINE_DIR, "tls")


def test_certificates():
    """The test certificate authority and a server certificate for
    "localhost" it signed (Wine does not match IP addresses in a
    certificate), made with openssl once per build folder. Returns the paths
    (ca.der, server.pem, server.key)."""
    paths = tuple(os.path.join(TLS_DIR, n) for n in ("ca.der", "server.pem", "server.key"))
    if all(os.path.exists(p) for p in paths):
        return paths
    os.makedirs(WINE_DIR, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tls-", dir=WINE_DIR)
    openssl = ["openssl"]

    def run(*args):
        subprocess.run(openssl + list(args), cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "3650", "-subj", "/CN=Quor Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
        "-subj", "/CN=localhost")
    with open(os.path.join(work, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n"
                "basicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "3650", "-extfile", "server.ext")
    run("x509", "-in", "ca.pem", "-outform", "der", "-out", "ca.der")
    try:
        os.rename(work, TLS_DIR)  # another test module may have won the race
    except OSError:
        shutil.rmtree(work, ignore_errors=True)
    return paths
