/*
 * Covers setting, checking and removing the password of a document. setPassword() turns the text
 * into a stored form of letters in doc.password and sets doc.accessMode; checkPassword() tests an
 * entry either against these two or, when given a stored text, against that text alone. The cases
 * compare both ways and also cover unprotected and empty documents.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "DocumentFixture.h"
#include "ZtTestEnvironment.h"

using D = CDataFile;

namespace {

// A document with a file, a folder and one field: not empty, so a password can be set.
void makeNonEmpty(D &d)
{
    d.setCurrentFileName("stamps.znt");
    d.setCurrentFolder("/docs/");
    d.doc.docHeader = makeHeader({D::FT_STRING});
    // The template record is built from the header, so the header must be set before this call.
    d.initRecordFields(d.doc.templateRecord);
}

} // namespace

class TestPassword : public QObject
{
    Q_OBJECT

private slots:
    void setPasswordStoresLetters()
    {
        D d(nullptr, nullptr);
        makeNonEmpty(d);
        d.setPassword("Abc12");
        QCOMPARE(d.doc.accessMode, 1);
        QCOMPARE(d.doc.password.size(), 24);
        for (int i = 0; i < d.doc.password.size(); ++i) {
            const QChar c = d.doc.password.at(i);
            // Even places hold a to p and odd places A to P, so each place has sixteen possible
            // letters.
            QVERIFY(i % 2 == 0 ? (c >= 'a' && c <= 'p') : (c >= 'A' && c <= 'P'));
        }
        QVERIFY(!d.doc.password.contains("Abc12"));
    }

    void checkAgainstTheOpenCollection_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accepted");
        // The wrong entries each differ in one respect: a character, nothing entered, case, or
        // length in either direction.
        QTest::newRow("right") << "Abc12" << true;
        QTest::newRow("wrong") << "Abc13" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("case differs") << "abc12" << false;
        QTest::newRow("prefix") << "Abc1" << false;
        QTest::newRow("longer") << "Abc123" << false;
    }
    void checkAgainstTheOpenCollection()
    {
        QFETCH(QString, entered);
        QFETCH(bool, accepted);
        D d(nullptr, nullptr);
        makeNonEmpty(d);
        d.setPassword("Abc12");
        QCOMPARE(d.checkPassword(entered), accepted);
        // The same answer for the stored text of a file's head.
        D other(nullptr, nullptr);
        // This document has no password and would accept any entry by itself, so a refusal can
        // only come from the stored text passed in.
        QCOMPARE(other.checkPassword(entered, d.doc.password), accepted);
    }

    void twoScramblesOfOnePasswordBothCheck()
    {
        D d(nullptr, nullptr);
        makeNonEmpty(d);
        QStringList stored;
        // Each call replaces the stored text, so the ten results are collected. The scramble
        // varies between calls, hence more than one distinct text must be left after removing
        // duplicates.
        for (int i = 0; i < 10; ++i) {
            d.setPassword("Stamps");
            stored << d.doc.password;
        }
        stored.removeDuplicates();
        QVERIFY(stored.size() > 1);
        for (const QString &s : qAsConst(stored))
            QVERIFY(d.checkPassword("Stamps", s));
    }

    void unprotectedCollection_data()
    {
        QTest::addColumn<int>("accessMode");
        QTest::addColumn<QString>("password");
        // Access mode 0 wins over a stored text, so any entry passes although doc.password is not
        // empty.
        QTest::newRow("access mode 0") << 0 << "cIfMlEgOiMgOgLnFeJiIjAaLbIkJmFgK";
        // The reverse case: the mode asks for a password but none is stored, and any entry passes
        // as well.
        QTest::newRow("empty password") << 1 << "";
    }
    void unprotectedCollection()
    {
        QFETCH(int, accessMode);
        QFETCH(QString, password);
        D d(nullptr, nullptr);
        d.doc.accessMode = accessMode;
        d.doc.password = password;
        for (const QString &entered : {QString(), QString("anything"), QString("Stamp42")})
            QVERIFY(d.checkPassword(entered));
        // An empty stored text checks against the open collection instead.
        QVERIFY(d.checkPassword("anything", QString()));
    }

    void storedFormChecksAgainstTheFileNotTheOpenCollection()
    {
        D d(nullptr, nullptr); // unprotected: would accept anything
        const QString stored = "cIfMlEgOiMgOgLnFeJiIjAaLbIkJmFgK"; // "Stamp42", from an earlier save
        QVERIFY(d.checkPassword("Stamp42", stored));
        QVERIFY(!d.checkPassword("anything", stored));
        QVERIFY(!d.checkPassword("", stored));
        QVERIFY(!d.checkPassword("Stamp42", "aBcD")); // too short to be a scramble
    }

    void emptyTextRemovesProtection()
    {
        D d(nullptr, nullptr);
        makeNonEmpty(d);
        d.setPassword("Abc12");
        // Setting an empty text resets both the mode and the stored text, so the two cannot
        // disagree afterwards.
        d.setPassword("");
        QCOMPARE(d.doc.accessMode, 0);
        QVERIFY(d.doc.password.isEmpty());
        QVERIFY(d.checkPassword("whatever"));
    }

    void emptyDocumentIsLeftAlone()
    {
        D d(nullptr, nullptr);
        // Without makeNonEmpty() the document has no file, folder or fields, and the call changes
        // nothing.
        d.setPassword("Abc12");
        QCOMPARE(d.doc.accessMode, 0);
        QVERIFY(d.doc.password.isEmpty());
    }

    void passwordBeyondLatin1StillOpens()
    {
        D d(nullptr, nullptr);
        makeNonEmpty(d);
        // The three bytes are the euro sign in UTF-8. The literal is split because the digits of
        // "100" would otherwise be read as part of the last hex escape.
        const QString euro = QString::fromUtf8("\xE2\x82\xAC" "100");
        d.setPassword(euro);
        QVERIFY(d.checkPassword(euro));
        // Qt's conversion to Latin-1 commonly puts a question mark for a character it cannot hold,
        // and then this entry would match the euro sign's.
        QVERIFY(!d.checkPassword("?100"));
    }
};

ZT_TEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
