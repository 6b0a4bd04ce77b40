"""The maker's services as one scripted HTTPS server, and the status ping
document it receives."""

import os
import re

from .build import SOURCE_DIR
from .registry import SERVICES_KEY
from .servers import Answer, ScriptedServer

BANNERS = os.path.join(SOURCE_DIR, "resources", "images", "banners")


def banner_picture(tag):
    with open(os.path.join(BANNERS, "QuorBanner_%s.jpg" % tag), "rb") as f:
        return f.read()


def ping_fields(document):
    """The status ping's request document as its (name, value) pairs, in
    order; fails unless the document is the flat one the launcher writes."""
    head = '<?xml version="1.0" encoding="UTF-8"?> <request> '
    assert document.startswith(head) and document.endswith("</request>"), document
    body = document[len(head):-len("</request>")]
    pairs = re.findall(r"<([a-z_0-9]+)>([^<]*)</\1>", body)
    assert "".join("<%s>%s</%s>" % (n, v, n) for n, v in pairs) == body, body
    return pairs


class MakerServices(ScriptedServer):
    """The maker's services on one HTTPS server on a loopback port of four
    digits, recording every request: the options document with an English
    and a German entry, their country services (DE, and DEU, which is no
    country code), the banner pictures (the German entry's is the English
    picture, whose digest is not the German one) and the metrics service,
    whose request address is the whole status address."""

    OPTIONS = "/update/options.xml"
    STATUS = "/b/ss,rs123"
    STATUS_DE = "/b/de,rsde"

    def __init__(self, status_base=None):
        """STATUS_BASE, when given, replaces this server's address in the
        status addresses of the document (a metrics service elsewhere)."""
        super().__init__({}, four_digit_port=True)

        def entry(language, status, country, banners):
            path, suite = status.split(",")
            address = status_base + path if status_base else self.url(path)
            return ('<information version="1.0" xml:lang="%s"><offline-options>none'
                    '</offline-options><post-status>%s</post-status><cntry-lookup>%s'
                    '</cntry-lookup><msi-url>%s</msi-url></information>'
                    % (language, address + "," + suite, self.url(country), self.url(banners)))

        document = '<?xml version="1.0"?><quor-update>%s%s</quor-update>' % (
            entry("en", self.STATUS, "/country", "/banners"),
            entry("de", self.STATUS_DE, "/country-de", "/banners-de"))
        self.answers.update({
            self.OPTIONS: Answer(200, document.encode()),
            "/country": Answer(200, headers={"COUNTRY": "DE"}),
            "/country-de": Answer(200, headers={"COUNTRY": "DEU"}),
            "/banners/QuorBanner_en.jpg": Answer(200, banner_picture("en")),
            "/banners-de/QuorBanner_de.jpg": Answer(200, banner_picture("en")),
            self.STATUS: Answer(200, b"ok"),
            self.STATUS_DE: Answer(200, b"ok"),
        })

    def configure(self, prefix, options=True):
        """Makes the prefix trust the server, allow its host and (unless
        OPTIONS is false) ask it for the options document."""
        prefix.trust_test_ca()
        prefix.reg_add(SERVICES_KEY, "AllowedHosts", "localhost", view=32)
        if options:
            prefix.reg_add(SERVICES_KEY, "OptionsDocumentURL", self.url(self.OPTIONS), view=32)

    def posts(self):
        return [r for r in self.requests if r.method == "POST"]
