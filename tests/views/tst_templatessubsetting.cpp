/*
 * Drives a settings dialog through its own widgets and checks the string it leaves in a map. A
 * stored value has two halves joined by [|]: width and its auto flag, then colour and its auto
 * flag, each pair split by [,]. A case usually seeds that string or leaves it out, opens the
 * dialog through Fixture, presses or edits, then clicks Done or Cancel and reads the same map
 * back. ColourAnswer plays the user's part while the colour dialog is up.
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeSpinBox.h"
#include "CColorDialog.h"
#include "CTemplatesSubSetting.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

namespace {

// A press on a check box as the pointer makes it: the kit's box toggles on the press and
// reports it through its own clicked signal only.
void press(QWidget *box)
{
    // Without a point the click would land in the widget's centre. This one stays 8 pixels from
    // the left edge at half height, so (8, 10) for a box 20 pixels tall.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// Has to agree with the arguments in open(), which pass left first although the key ends with it.
// If the two drift apart, the seeded value is not the one the dialog looks up.
const QString kKey = QStringLiteral("item_preview[,]Stamps[,]card.html[,]left");

struct Fixture
{
    DocumentEnv env;
    QMap<QString, QString> map{{QStringLiteral("other"), QStringLiteral("kept")}};
    // Declared last, so it is destroyed first, while the document and map it was given pointers to
    // still exist.
    std::unique_ptr<CTemplatesSubSetting> dlg;

    CTemplatesSubSetting *open()
    {
        dlg.reset(new CTemplatesSubSetting(&env.doc, &map, "left", "Stamps", "card.html"));
        return dlg.get();
    }
};

// Answers the colour dialog with a colour, or cancels it for an empty one.
class ColourAnswer
{
public:
    explicit ColourAnswer(const QString &colour)
    {
        // The colour is captured by value because the handler outlives the constructor's argument.
        // The handler it replaces is kept and put back by the destructor, so the answer lasts as
        // long as this object's scope.
        m_previous = ModalSeam::install([colour](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            auto *dlg = qobject_cast<CColorDialog *>(r.dialog);
            if (!dlg)
                return a;
            if (colour.isEmpty()) {
                dlg->slotCancel();
            } else {
                // The colour has to be set before the dialog is confirmed, or the confirmation
                // would carry the old one.
                dlg->slotSetColor(QColor(colour));
                dlg->slotOk();
            }
            return a;
        });
    }
    ~ColourAnswer() { ModalSeam::install(m_previous); }

private:
    ModalSeam::Handler m_previous;
};

} // namespace

class TestTemplatesSubSetting : public QObject
{
    Q_OBJECT
private slots:
    void openingAndDone_data()
    {
        QTest::addColumn<QString>("stored"); // "-": no entry
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("widthAuto");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("colourAuto");
        QTest::addColumn<QString>("done"); // the value "Done" stores

        QTest::newRow("never set") << "-" << 100 << "px" << true << "#000000" << true
                                   << "100px[,]true[|]#000000[,]true";
        QTest::newRow("percent given") << "50%[,]false[|]#ff0000[,]false" << 50 << "%" << false << "#ff0000" << false
                                       << "50%[,]false[|]#ff0000[,]false";
        QTest::newRow("auto keeps the raw parts") << "30px[,]true[|]#00ff00[,]true" << 30 << "px" << true << "#00ff00"
                                                  << true << "30px[,]true[|]#00ff00[,]true";
        QTest::newRow("malformed value") << "garbage" << 100 << "px" << true << "#000000" << true
                                         << "100px[,]true[|]#000000[,]true";
        // The halves fall back separately: the empty width becomes 100, here with % and not the px
        // of an unset entry, while #112233 and both false flags survive.
        QTest::newRow("width that is no number") << "[,]false[|]#112233[,]false" << 100 << "%" << false << "#112233"
                                                 << false << "100%[,]false[|]#112233[,]false";
        // Text that goes on after a colour name is refused whole and becomes black, so no extra
        // style rule is stored. The 40px half is untouched.
        QTest::newRow("colour that is no colour") << "40px[,]false[|]red; image: x[,]false" << 40 << "px" << false
                                                  << "#000000" << false << "40px[,]false[|]#000000[,]false";
    }
    void openingAndDone()
    {
        QFETCH(QString, stored);
        QFETCH(int, width);
        QFETCH(QString, unit);
        QFETCH(bool, widthAuto);
        QFETCH(QString, colour);
        QFETCH(bool, colourAuto);
        QFETCH(QString, done);
        Fixture f;
        if (stored != "-")
            f.map.insert(kKey, stored);
        CTemplatesSubSetting *dlg = f.open();

        QCOMPARE(dlg->widthBox->value(), width);
        QCOMPARE(dlg->unitBox->currentData().toString(), unit);
        QCOMPARE(dlg->widthAuto->isChecked(), widthAuto);
        QCOMPARE(dlg->widthBox->isEnabled(), !widthAuto);
        QCOMPARE(dlg->unitBox->isEnabled(), !widthAuto);
        QCOMPARE(dlg->colour, colour);
        QCOMPARE(dlg->colourAuto->isChecked(), colourAuto);
        QCOMPARE(dlg->colourButton->isEnabled(), !colourAuto);
        // Bites only in the "never set" row; for the other rows the right-hand side is already
        // true.
        QVERIFY(!f.map.contains(kKey) || stored != "-"); // opening writes nothing

        dlg->doneButton->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(f.map.value(kKey), done);
        QCOMPARE(f.map.value("other"), QStringLiteral("kept"));
    }

    void theDialogItself()
    {
        Fixture f;
        CTemplatesSubSetting *dlg = f.open();
        QCOMPARE(dlg->size(), QSize(300, 160));
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(dlg->windowModality(), Qt::WindowModal);
        QCOMPARE(dlg->unitBox->itemText(1), QStringLiteral("%"));
        QCOMPARE(dlg->widthBox->maximum(), 999999);
        QCOMPARE(dlg->doneButton->geometry(), QRect(60, 130, 80, 20));
        // The pair is centred: 60 pixels are free left of Done, and Cancel ends at 160 + 80 = 240,
        // leaving 60 of the 300.
        QCOMPARE(dlg->cancelButton->geometry(), QRect(160, 130, 80, 20));
    }

    void autoColourShowsAPaleSwatchAndKeepsTheColour()
    {
        Fixture f;
        f.map.insert(kKey, "100px[,]true[|]#ff0000[,]false");
        CTemplatesSubSetting *dlg = f.open();
        QCOMPARE(dlg->colourSwatch->styleSheet(),
                 QStringLiteral("background:  #ff0000; border: 1px solid #000000;"));

        press(dlg->colourAuto);
        QVERIFY(!dlg->colourSwatch->isEnabled());
        QVERIFY(!dlg->colourButton->isEnabled());
        // Red has hue 0 and saturation 255, so the pale form has saturation 51 and value 120,
        // which is #786060.
        const QColor pale = QColor::fromHsv(0, 255 / 5, 120);
        QCOMPARE(CTemplatesSubSetting::paleColour(QColor("#ff0000")), pale);
        QCOMPARE(dlg->colourSwatch->styleSheet(),
                 QStringLiteral("background:  ") + pale.name() + "; border: 1px solid #000000;");

        dlg->doneButton->click();
        // Only the flag changes; the full red is stored, not the pale shade on the swatch.
        QCOMPARE(f.map.value(kKey), QStringLiteral("100px[,]true[|]#ff0000[,]true"));
    }

    void widthAutoTogglesItsEditors()
    {
        Fixture f;
        CTemplatesSubSetting *dlg = f.open();
        // An unset entry opens with auto on, so this press turns it off and unlocks both editors.
        press(dlg->widthAuto);
        QVERIFY(dlg->widthBox->isEnabled());
        QVERIFY(dlg->unitBox->isEnabled());
        dlg->widthBox->setValue(75);
        dlg->unitBox->setCurrentIndex(1);
        dlg->doneButton->click();
        QCOMPARE(f.map.value(kKey), QStringLiteral("75%[,]false[|]#000000[,]true"));
    }

    void colourDialog_data()
    {
        QTest::addColumn<QString>("answer"); // "" cancels
        QTest::addColumn<QString>("colour");
        QTest::newRow("chosen") << "#336699" << "#336699";
        QTest::newRow("cancelled") << "" << "#ff0000";
    }
    void colourDialog()
    {
        QFETCH(QString, answer);
        QFETCH(QString, colour);
        Fixture f;
        f.map.insert(kKey, "100px[,]true[|]#ff0000[,]false");
        CTemplatesSubSetting *dlg = f.open();
        {
            // The inner scope restores the earlier handler as soon as the click has been dealt
            // with.
            ColourAnswer seam(answer);
            dlg->colourButton->click();
        }
        QCOMPARE(dlg->colour, colour);
        QVERIFY(dlg->colourSwatch->styleSheet().contains(colour));
        QVERIFY(!dlg->colourAuto->isChecked());
        dlg->doneButton->click();
        QCOMPARE(f.map.value(kKey), "100px[,]true[|]" + colour + "[,]false");
    }

    void cancelStoresNothing()
    {
        Fixture f;
        CTemplatesSubSetting *dlg = f.open();
        press(dlg->widthAuto);
        dlg->widthBox->setValue(10);
        dlg->cancelButton->click();
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        // Comparing the whole map also catches an entry added under some other key.
        QCOMPARE(f.map, (QMap<QString, QString>{{"other", "kept"}}));
    }
};

ZT_TEST_WIDGETS_MAIN(TestTemplatesSubSetting)
#include "tst_templatessubsetting.moc"
