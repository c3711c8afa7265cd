#!/usr/bin/env python3
"""Writes the Word templates shipped under templates/: the cheque and receipt
forms and the letter precedents. Each value position is a text form field
whose shown text names the value in round brackets, as template authors are
told to write them. Run once after changing a template's wording:

    python3 scripts/make-templates.py

The .docx files are kept in the repository; this script only remakes them.
"""
import os
import zipfile
from xml.sax.saxutils import escape

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "templates")
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
STAMP = (1980, 1, 1, 0, 0, 0)  # fixed, so that the files only change with their content

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '</Types>')
RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/></Relationships>')

counter = [0]


def run(text, bold=False):
    props = "<w:rPr><w:b/></w:rPr>" if bold else ""
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (props, escape(text))


def field(shown):
    counter[0] += 1
    name = "Text%d" % counter[0]
    return ('<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="%s"/><w:enabled/>'
            '<w:calcOnExit w:val="0"/><w:textInput/></w:ffData></w:fldChar></w:r>'
            '<w:r><w:instrText xml:space="preserve"> FORMTEXT </w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="separate"/></w:r>%s'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r>') % (name, run(shown))


def para(*parts):
    """A paragraph of text and fields: a part in round brackets is a field."""
    inner = "".join(field(p) if p.startswith("(") else run(p) for p in parts)
    return "<w:p>%s</w:p>" % inner


def write(path, paragraphs):
    counter[0] = 0
    body = "".join(paragraphs)
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<w:document xmlns:w="%s"><w:body>%s'
                '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
                '<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="0" w:footer="0" w:gutter="0"/>'
                '</w:sectPr></w:body></w:document>') % (W, body)
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with zipfile.ZipFile(full, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in (("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", RELS),
                           ("word/document.xml", document)):
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data.encode("utf-8"))


# The cheque form: one cheque a page, every field the cheque print fills.
write("ChqFormMoore.docx", [
    para("Date: ", "(DatePrinted)", "        Cheque No: ", "(ChequeNumber)"),
    para("Pay: ", "(Payee:50)"),
    para("The sum of: ", "(AmountIntWords:70)"),
    para("            ", "(AmountIntWords2:70)"),
    para("$ ", "(LedgerAllocation)"),
    para("(Millions)", " ", "(HThousands)", " ", "(TenThousands)", " ", "(Thousands)", " ",
         "(Hundreds)", " ", "(Tens)", " ", "(Units)", "  cents ", "(Cents)"),
    para("Ref: ", "(FilePrefix:5)", " ", "(FileNumber:10)", "  ", "(Reference:30)"),
    para("For: ", "(Description:50)"),
])

# The receipt form: one receipt a page, every field the receipt print fills.
write("recprtTemplate.docx", [
    para("(CompanyCOMPANYNAME)"),
    para("(CompanyADDRESS1)", ", ", "(CompanySUBURB)"),
    para("TRUST ACCOUNT RECEIPT No ", "(ReceiptNumber)", "    Date ", "(ReceiptDate)"),
    para("Received from: ", "(ReceivedFrom)"),
    para("The sum of: ", "(AmountInWords)"),
    para("Amount: ", "(ReceiptAmount)", "    Paid by: ", "(ReceiptType)"),
    para("Drawer: ", "(Drawer)", "    Bank: ", "(ReceiptBankName)", " ", "(ReceiptBranchName)",
         "    BSB: ", "(ReceiptBSB)"),
    para("Particulars: ", "(Particulars)"),
    para("File: ", "(FilePrefix)", " ", "(FileNumber)", "    ", "(VORP)", "    Re: ", "(Reference)"),
])

# The letter precedents of the group "Letters": each is dated the day it is
# made and addressed to every client of the file as one addressee. The names
# come from the variable of all clients' full names (joined with " and "); the
# address is the first client's (clients of one file share it, and the ledger
# reports address the first client too); the greeting is one line of every
# client's title (joined with " & ") before the first client's surname, so two
# clients read "Dear Mr & Mrs Whitfield". The file's prefix runs into its
# number, so that an office without prefixes has no gap in its reference.
# Each letter is signed with the user's name and position.
SPACED = '<w:pPr><w:spacing w:after="240"/></w:pPr>'


def body(text):
    """A paragraph of the letter's text, set apart from the next one."""
    return "<w:p>%s%s</w:p>" % (SPACED, run(text))


def date_line():
    # A date field with no text of its own: the letter merge puts the day
    # the letter is made in its place, in this picture.
    return ('<w:p>%s<w:fldSimple w:instr=" DATE \\@ &quot;d MMMM yyyy&quot; "/></w:p>' % SPACED)


def letterhead(*address_lines):
    return [para("(Company Name)", )] + [para(*line) for line in address_lines] + [para(""), date_line()]


def addressee():
    # Called inside each letter's list, so its fields are numbered in order.
    return [
        para("(Client FullNames)"),
        para("(Client Address1 .1)"),
        para("(Client Suburb .1)", " ", "(Client State .1)", " ", "(Client PostCode .1)"),
        para(""),
        para("Our reference: ", "(File Prefix)", "(File Number)"),
        para(""),
        "<w:p>%s%s%s%s%s%s</w:p>" % (SPACED, run("Dear "), field("(Client Title)"), run(" "),
                                     field("(Client LastName .1)"), run(",")),
    ]


def sign_off():
    return [
        para("Yours faithfully,"),
        para(""),
        para(""),
        para("(User FirstName)", " ", "(User LastName)"),
        para("(User BusinessTitle)"),
        para("(Company Name)"),
    ]


write("Letters/WelcomeLetter.docx", letterhead(
    ("(Company ADDRESS1)",),
    ("(Company SUBURB)", " ", "(Company STATE)", " ", "(Company POSTCODE)"),
) + addressee() + [
    body("Thank you for your instructions. We are pleased to act for you and have opened the file "
         "named above, which please quote in all correspondence."),
    body("Money you pay to us for your matter is held in our trust account and is used only as you "
         "direct. We will send you a receipt for every amount we receive."),
] + sign_off())

write("Letters/TrustReceiptLetter.docx", letterhead(
    ("(Company ADDRESS1)", ", ", "(Company SUBURB)"),
) + addressee() + [
    body("We confirm that we have received your payment, which has been deposited to our trust "
         "account to the credit of your matter. Our official trust account receipt is enclosed."),
    body("Please keep the receipt with your records."),
] + sign_off())

write("Letters/StatementCoveringLetter.docx", letterhead(
    ("(Company ADDRESS1)", ", ", "(Company SUBURB)"),
) + addressee() + [
    body("We enclose a statement of the money held in our trust account for your matter. "
         "Please check it and let us know at once of anything you do not recognise."),
] + sign_off())
