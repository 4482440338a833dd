/*
 * Drives CColorDialog in both its forms, the plain colour picker and the background chooser with a
 * picture, and checks that the hue, saturation and value fields, the six spin boxes, the drawn
 * labels and the resulting ground agree. Most tests call the slots or send mouse events to a
 * dialog that is never shown. Those about closing run it through ModalSeam::exec and queue the
 * clicks on timers beforehand, since exec returns only when the dialog ends. SeamAnswers replies
 * to the file chooser and the warning box in place of a person. All dialogs share the settings
 * object made in initTestCase, and the last test checks the clickable label by itself.
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "AweasomeSpinBox.h"
#include "CAppSettings.h"
#include "CColorDialog.h"
#include "CModLabel.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// qRgb gives an opaque black, so a transparent pixel does not count as black even when its colour
// parts are zero.
bool isBlack(const QImage &img, int x, int y)
{
    return img.pixel(x, y) == qRgb(0, 0, 0);
}

// A label without a pixmap gives a null image here, as the by-value form of pixmap() has no
// pointer that could be null.
QImage labelImage(QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue).toImage();
}

// Returns an empty string when saving fails, which the caller has to check. The file format
// follows from the extension in name.
QString writePicture(const QString &folder, const QString &name, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 200));
    const QString path = folder + "/" + name;
    return img.save(path) ? path : QString();
}

// Answers the picture chooser with `path` and every box with Ok, recording what was asked.
struct SeamAnswers
{
    QStringList asked;
    QString path;
    // The most recent chooser request, kept so that a test can check its title, start folder and
    // filter.
    ModalSeam::Request lastFile;

    // The handler holds a pointer to this object and reads path when a question arrives, so a test
    // may set path after construction but has to do so before it triggers the chooser.
    SeamAnswers()
    {
        ModalSeam::install([this](const ModalSeam::Request &r) {
            asked << r.kind + ":" + r.title + ":" + r.text;
            ModalSeam::Answer a;
            if (r.kind == "openFile") {
                lastFile = r;
                a.answered = true;
                a.path = path;
            } else if (r.kind == "info") {
                a.answered = true;
                a.result = 0;
            }
            // Kinds not handled above, such as "color", go back unanswered, and the dialog then
            // runs its own event loop. This lets a test record the dialog's request and still
            // click its buttons.
            return a;
        });
    }
    // Removes the handler, which would otherwise point at a dead object. It does not bring back an
    // earlier handler, so two of these must not overlap.
    ~SeamAnswers() { ModalSeam::install(ModalSeam::Handler()); }
};

} // namespace

class TestColorDialog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the test slots, so settings is valid in all of them. The test
    // object is its parent and deletes it.
    void initTestCase()
    {
        settings = new CAppSettings(this);
    }

    void construction()
    {
        CColorDialog picker(settings, true);
        CColorDialog ground(settings, false);
        QCOMPARE(picker.windowTitle(), QString("Select Color"));
        QCOMPARE(ground.windowTitle(), QString("Background"));
        for (CColorDialog *d : {&picker, &ground}) {
            // Equal minimum and maximum sizes keep the user from resizing the dialog, which the
            // fixed widget positions below rely on.
            QCOMPARE(d->size(), QSize(465, 325));
            QCOMPARE(d->minimumSize(), QSize(465, 325));
            QCOMPARE(d->maximumSize(), QSize(465, 325));
            // The mask keeps the window type and drops hints such as the title bar buttons, which
            // may vary.
            QCOMPARE(d->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
            QCOMPARE(d->property("CColorDialog_").toBool(), true);
            // The rule selects on the property checked just above, so without that property the
            // white background would not apply.
            QVERIFY(d->styleSheet().endsWith("CColorDialog[CColorDialog_=true] { background: white; }"));
            // Mode -1 means that nothing has been chosen yet; the modes 1 to 4 come from closing
            // with OK or from a ground handed in.
            QCOMPARE(d->ground.mode, qint8(-1));
            QVERIFY(d->ground.image.isNull());
            // The start is the middle of each range, rounded down: 359 / 2 gives 179 and 255 / 2
            // gives 127.
            QCOMPARE(d->hue, 179);
            QCOMPARE(d->sat, 127);
            QCOMPARE(d->val, 127);
            QCOMPARE(d->hueSpin->value(), 179);
            QCOMPARE(d->hueSpin->maximum(), 359);
            QCOMPARE(d->blueSpin->maximum(), 255);
            const QColor c = QColor::fromHsv(179, 127, 127);
            QCOMPARE(d->redSpin->value(), c.red());
            QCOMPARE(d->greenSpin->value(), c.green());
            QCOMPARE(d->blueSpin->value(), c.blue());
            QVERIFY(d->fitSizeRadio->isChecked());
            QVERIFY(!d->addImageCheck->isChecked());
            // The picture controls stay disabled until the "add image" box is checked, which is
            // why later tests click that box first.
            QVERIFY(!d->openImageButton->isEnabled());
            QVERIFY(!d->imageLabel->isEnabled());
            QVERIFY(d->addImageCheck->isEnabled());
            QCOMPARE(d->spectrumLabel->geometry(), QRect(229, 8, 190, 187));
            QCOMPARE(d->valueLabel->geometry(), QRect(435, 8, 22, 187));
            QCOMPARE(d->okButton->geometry(), QRect(290, 295, 74, 21));
            QCOMPARE(d->hueSpin->geometry(), QRect(295, 202, 57, 25));
            QCOMPARE(d->blueSpin->geometry(), QRect(402, 262, 57, 25));
            QCOMPARE(d->hueCaption->text(), QString("Hue:"));
        }
        // The picker creates the picture widgets but hides them. isHidden is used because the
        // dialogs are not shown here, so isVisible would be false for each widget in both forms.
        QVERIFY(picker.addImageCheck->isHidden());
        QVERIFY(picker.fitSizeRadio->isHidden());
        QVERIFY(!ground.addImageCheck->isHidden());
    }

    // Swatches are numbered down the columns, six to a column, so index 33 is column 33 / 6 = 5
    // and row 33 % 6 = 3.
    void swatches_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("hex");
        QTest::newRow("first") << 0 << "ff8080";
        QTest::newRow("column 0, last row") << 5 << "000000";
        QTest::newRow("column 1, row 0") << 6 << "ffff80";
        QTest::newRow("column 3, row 5") << 23 << "808080";
        QTest::newRow("column 5, row 3") << 33 << "0000a0";
        QTest::newRow("column 6, row 5") << 41 << "400040";
        QTest::newRow("last") << 47 << "ffffff";
    }
    void swatches()
    {
        QFETCH(int, index);
        QFETCH(QString, hex);
        CColorDialog d(settings, false);
        // Checked first, because at() with an index beyond the list is a fatal error and not a
        // failed check.
        QCOMPARE(d.basicColorLabels.size(), 48);
        CModLabel *swatch = d.basicColorLabels.at(index);
        // name() gives "#ff8080"; mid(1) drops the hash sign.
        QCOMPARE(QColor(swatch->rgb).name().mid(1), hex);
        // Columns are 26 pixels apart and rows 22. Index 33 therefore sits at x = 9 + 26 * 5 = 139
        // and y = 25 + 22 * 3 = 91.
        QCOMPARE(swatch->geometry(), QRect(9 + 26 * (index / 6), 25 + 22 * (index % 6), 19, 16));
        const QColor c(swatch->rgb);
        QCOMPARE(swatch->styleSheet(), QString("background-color : rgb(%1, %2, %3); border-width: 1px; "
                                               "border-style: solid; border-color: #000000;")
                                           .arg(c.red())
                                           .arg(c.green())
                                           .arg(c.blue()));
    }

    void markers()
    {
        CColorDialog d(settings, true);
        QCOMPARE(d.valueMarker.size(), QSize(10, 20));
        QCOMPARE(d.crossMarker.size(), QSize(19, 19));
        QCOMPARE(d.spectrumImage.size(), QSize(190, 187));
        // The triangle's tip is at (1, 10); column 0 stays transparent.
        QVERIFY(isBlack(d.valueMarker, 1, 10));
        QCOMPARE(qAlpha(d.valueMarker.pixel(0, 10)), 0);
        // Eight columns to the right of the tip the edge has climbed eight rows, 10 - 8 = 2, so
        // (9, 2) is black and (9, 1) above it is still clear.
        QVERIFY(isBlack(d.valueMarker, 9, 2));
        QCOMPARE(qAlpha(d.valueMarker.pixel(9, 1)), 0);
        // Bars around a hollow centre.
        QVERIFY(isBlack(d.crossMarker, 9, 0));
        QVERIFY(isBlack(d.crossMarker, 0, 8));
        QVERIFY(isBlack(d.crossMarker, 10, 4));
        QVERIFY(isBlack(d.crossMarker, 18, 10));
        QCOMPARE(qAlpha(d.crossMarker.pixel(9, 5)), 0);
        QCOMPARE(qAlpha(d.crossMarker.pixel(9, 9)), 0);
        QCOMPARE(qAlpha(d.crossMarker.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(d.crossMarker.pixel(7, 0)), 0);
        // Fully saturated and bright at the top, grey at half value at the bottom. Pixels shared
        // by several hue and saturation steps keep the last one: (0, 0) is hue 1, saturation 254.
        QCOMPARE(d.spectrumImage.pixel(0, 0), QColor::fromHsv(1, 254, 254).rgb());
        // 360 hues share 190 columns, so hue 120 falls at 120 * 190 / 360 = 63.3 and hue 121 at
        // 63.9. Both land in column 63, where the later one is kept.
        QCOMPARE(d.spectrumImage.pixel(63, 0), QColor::fromHsv(121, 254, 254).rgb()); // hues 120 and 121
        const QColor bottom(d.spectrumImage.pixel(100, 186));
        QCOMPARE(bottom.saturation(), 0);
        QCOMPARE(bottom.value(), 127);
    }

    // A column gives the hue as x * 360 / 190: 95 gives 180, and the last column, 189, gives
    // 358.1, cut to 358. Hue 359 is thus reached by dragging past the right edge, where the result
    // is held at the limit, as it is at the other edges.
    void spectrumClicks_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("sat");
        QTest::newRow("middle of the top") << QPoint(95, 0) << 180 << 255;
        QTest::newRow("bottom left") << QPoint(0, 186) << 0 << 0;
        QTest::newRow("right edge") << QPoint(189, 0) << 358 << 255;
        QTest::newRow("dragged beyond the bottom left") << QPoint(-30, 400) << 0 << 0;
        QTest::newRow("dragged beyond the top right") << QPoint(500, -40) << 359 << 255;
    }
    void spectrumClicks()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, hue);
        QFETCH(int, sat);
        CColorDialog d(settings, true);
        // The slot is called directly, so this tests the arithmetic alone; mouseOnTheField covers
        // the way from a mouse event to the slot.
        d.slotClickSpector(pos);
        QCOMPARE(d.hue, hue);
        QCOMPARE(d.sat, sat);
        // The field sets hue and saturation; the value keeps its starting 127.
        QCOMPARE(d.val, 127);
        QCOMPARE(d.hueSpin->value(), hue);
        QCOMPARE(d.satSpin->value(), sat);
        const QColor c = QColor::fromHsv(hue, sat, 127);
        QCOMPARE(d.redSpin->value(), c.red());
        QCOMPARE(labelImage(d.previewLabel).pixel(14, 40), c.rgb());
    }

    void mouseOnTheField()
    {
        CColorDialog d(settings, true);
        QTest::mousePress(d.spectrumLabel, Qt::LeftButton, Qt::NoModifier, QPoint(95, 0));
        QCOMPARE(d.hue, 180);
        QCOMPARE(d.sat, 255);
        // A move reports no button of its own and names the held one in the second argument.
        // Sending it straight to the label makes the position exact and keeps the real cursor out
        // of the test.
        QMouseEvent drag(QEvent::MouseMove, QPointF(0, 186), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.spectrumLabel, &drag);
        QCOMPARE(d.hue, 0);
        QCOMPARE(d.sat, 0);
        QTest::mouseRelease(d.spectrumLabel, Qt::LeftButton, Qt::NoModifier, QPoint(0, 186));

        QTest::mousePress(d.valueLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 0));
        QCOMPARE(d.val, 255);
        QCOMPARE(d.valSpin->value(), 255);
        QMouseEvent down(QEvent::MouseMove, QPointF(5, 93), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.valueLabel, &down);
        QCOMPARE(d.val, 127); // 255 - 93 * 256 / 187, truncated
        QTest::mouseRelease(d.valueLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 93));
        // This event still claims that the left button is held, so the label has to go by its own
        // record of press and release and not by the event. Had the move counted, a position so
        // far down would have lowered the value.
        QMouseEvent below(QEvent::MouseMove, QPointF(5, 300), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.valueLabel, &below);
        QCOMPARE(d.val, 127); // released: a move no longer picks
    }

    void valueLine()
    {
        CColorDialog d(settings, true);
        // Pure red has hue 0, saturation 255 and value 255, so the strip runs from full red down
        // to black.
        d.slotSetColor(QColor(255, 0, 0));
        d.slotUpdate();
        const QImage line = labelImage(d.valueLabel);
        QCOMPARE(line.size(), QSize(22, 187));
        // Rows 0 holds the values 255 and 254; the later one stays.
        QCOMPARE(line.pixel(0, 0), QColor::fromHsv(0, 255, 254).rgb());
        QCOMPARE(QColor(line.pixel(10, 186)).value(), 0);
        // Column 11 is the clear gap between the colour strip on the left and the marker on the
        // right.
        QCOMPARE(qAlpha(line.pixel(11, 100)), 0);
        // The marker's tip points at the value: val 255 puts it at the top (row -10 + 10).
        QVERIFY(isBlack(line, 13, 0));
    }

    void greySwatch()
    {
        CColorDialog d(settings, true);
        // Index 23 is the grey 808080 from the swatch table.
        QTest::mousePress(d.basicColorLabels.at(23), Qt::LeftButton);
        // Qt reports hue -1 for a colour without saturation. The dialog keeps that -1 while the
        // hue box shows 0, so the two may differ for greys.
        QCOMPARE(d.hue, -1);
        QCOMPARE(d.sat, 0);
        QCOMPARE(d.val, 128);
        QCOMPARE(d.hueSpin->value(), 0);
        QCOMPARE(d.satSpin->value(), 0);
        QCOMPARE(d.valSpin->value(), 128);
        QCOMPARE(d.redSpin->value(), 128);
        QCOMPARE(d.greenSpin->value(), 128);
        QCOMPARE(d.blueSpin->value(), 128);
        // The cross-hair sits at (-9, 177): its vertical bar covers columns -1..1, its right
        // arm columns 5..9 of row 186.
        const QImage field = labelImage(d.spectrumLabel);
        // Taking off the offset (-9, 177) gives marker positions: (1, 181) is (10, 4), the end of
        // the upper bar; (2, 178) is (11, 1), just beside it; (7, 186) is (16, 9), in the right
        // arm; and (3, 186) is (12, 9), in the hollow centre.
        QVERIFY(isBlack(field, 0, 177));
        QVERIFY(isBlack(field, 1, 181));
        QVERIFY(!isBlack(field, 2, 178));
        QVERIFY(isBlack(field, 7, 186));
        QVERIFY(!isBlack(field, 3, 186));
        QCOMPARE(labelImage(d.previewLabel).pixel(5, 5), qRgb(128, 128, 128));

        d.slotOk();
        // A hue of -1 has to survive the way back through HSV and come out as the same opaque
        // grey.
        QCOMPARE(d.ground.color.rgba(), qRgba(128, 128, 128, 255));
    }

    // The mode joins two choices: 1 and 2 use the picture, 3 and 4 the colour alone, and the odd
    // ones stand for actual size, the even ones for fitted. The plain picker gives 4 because its
    // hidden "fit" button is checked from the start. Cancelling a fresh dialog leaves -1.
    void closing_data()
    {
        QTest::addColumn<bool>("colorOnly");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("addImage");
        QTest::addColumn<bool>("actualSize");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("mode");
        QTest::newRow("picker OK") << true << false << false << false << true << 4;
        QTest::newRow("picker cancel") << true << false << false << false << false << -1;
        QTest::newRow("colour only, 1:1") << false << false << false << true << true << 3;
        QTest::newRow("colour only, fit, picture loaded") << false << true << false << false << true << 4;
        QTest::newRow("picture 1:1") << false << true << true << true << true << 1;
        QTest::newRow("picture fitted") << false << true << true << false << true << 2;
        QTest::newRow("picture, cancelled") << false << true << true << false << false << -1;
    }
    void closing()
    {
        QFETCH(bool, colorOnly);
        QFETCH(bool, picture);
        QFETCH(bool, addImage);
        QFETCH(bool, actualSize);
        QFETCH(bool, ok);
        QFETCH(int, mode);
        CColorDialog d(settings, colorOnly);
        d.slotSetColor(QColor(10, 200, 30));
        d.slotUpdate();
        // The image is set directly, which skips the chooser. A loaded picture does not by itself
        // select a picture mode; the check box decides.
        if (picture)
            d.ground.image = QImage(20, 10, QImage::Format_RGB32);
        if (addImage)
            d.addImageCheck->setChecked(true);
        if (actualSize)
            d.actualSizeRadio->setChecked(true);
        // The zero timer fires once the dialog's event loop is running, so the button is clicked
        // while the dialog is open.
        QTimer::singleShot(0, &d, [&] { (ok ? d.okButton : d.cancelButton)->click(); });
        // A way out if the click does not close the dialog. The result 42 is neither Accepted nor
        // Rejected, so the check below fails instead of the test hanging. With the dialog as
        // context, the timer is dropped when the dialog is destroyed.
        QTimer::singleShot(2000, &d, [&] { d.done(42); });
        const int rc = ModalSeam::exec(&d, "color");
        QCOMPARE(rc, ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(int(d.ground.mode), mode);
        if (ok) {
            QCOMPARE(d.ground.color, QColor::fromHsv(d.hue, d.sat, d.val));
            QCOMPARE(d.ground.color.alpha(), 255);
            // The colour has been through whole-number HSV and back, so a part may be off by one.
            QVERIFY(qAbs(d.ground.color.green() - 200) <= 1);
        }
    }

    void okWithoutPictureWarnsAndStaysOpen()
    {
        SeamAnswers seam;
        CColorDialog d(settings, false);
        QTest::mouseClick(d.addImageCheck, Qt::LeftButton); // the kit box reacts to the press
        QVERIFY(d.openImageButton->isEnabled());
        bool stillOpen = false;
        // The seam answers the warning at once, so click() has returned by the time visibility is
        // read. Cancel then ends the dialog, which OK must have left open.
        QTimer::singleShot(0, &d, [&] {
            d.okButton->click();
            stillOpen = d.isVisible();
            d.cancelButton->click();
        });
        QTimer::singleShot(2000, &d, [&] { d.done(42); });
        QCOMPARE(ModalSeam::exec(&d, "color"), int(QDialog::Rejected));
        QVERIFY(stillOpen);
        // The dialog's own request comes first, with no title or text, because it goes through the
        // seam as well; the warning follows when OK is clicked.
        QCOMPARE(seam.asked, QStringList({"color::", "info:Warning:Image not selected"}));
        QCOMPARE(int(d.ground.mode), -1);
    }

    // The value -99 lies outside the modes in use and marks the rows in which no ground is handed
    // over.
    void escapeAndCloseKeepTheMode_data()
    {
        QTest::addColumn<int>("givenMode");
        QTest::addColumn<bool>("escape");
        QTest::newRow("fresh, Escape") << -99 << true;
        QTest::newRow("fresh, closed") << -99 << false;
        QTest::newRow("given 2, Escape") << 2 << true;
        QTest::newRow("given 3, closed") << 3 << false;
    }
    void escapeAndCloseKeepTheMode()
    {
        QFETCH(int, givenMode);
        QFETCH(bool, escape);
        CColorDialog d(settings, false);
        if (givenMode != -99) {
            background b;
            b.color = Qt::blue;
            b.mode = qint8(givenMode);
            d.slotSetGround(b);
        }
        QTimer::singleShot(0, &d, [&] {
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
        });
        QTimer::singleShot(2000, &d, [&] { d.done(42); });
        QCOMPARE(ModalSeam::exec(&d, "color"), int(QDialog::Rejected));
        // The mode given beforehand survives, so it does not show whether the user accepted: after
        // "given 2, Escape" it is still 2. The return value of exec tells the two apart.
        QCOMPARE(int(d.ground.mode), givenMode == -99 ? -1 : givenMode);
    }

    // Pictures keep their proportions while the longer side is brought into the range 8 to 1024.
    // 3000 by 1500 becomes 1024 by 512, and 4 by 2 is doubled to 8 by 4. For 1 by 3000 the width
    // would shrink to 0.34, so it is held at one pixel. A null image reports the size (0, 0),
    // which the last row expects.
    void loadingPictures_data()
    {
        QTest::addColumn<QSize>("size"); // empty: a file that is no picture
        QTest::addColumn<QSize>("stored");
        QTest::newRow("too large") << QSize(3000, 1500) << QSize(1024, 512);
        QTest::newRow("too tall") << QSize(300, 2048) << QSize(150, 1024);
        QTest::newRow("too small") << QSize(4, 2) << QSize(8, 4);
        QTest::newRow("kept") << QSize(500, 300) << QSize(500, 300);
        QTest::newRow("bounds kept") << QSize(1024, 8) << QSize(1024, 8);
        QTest::newRow("thin strip keeps a pixel") << QSize(1, 3000) << QSize(1, 1024);
        QTest::newRow("not a picture") << QSize() << QSize(0, 0);
    }
    void loadingPictures()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, stored);
        QTemporaryDir dir;
        SeamAnswers seam;
        if (size.isEmpty()) {
            seam.path = dir.path() + "/broken.png";
            QFile f(seam.path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file has a picture's extension but plain text inside, so the chooser accepts it
            // and the failure comes from decoding. The file is closed at the end of this block,
            // before the dialog reads it.
            f.write("not a picture at all");
        } else {
            seam.path = writePicture(dir.path(), "pic.png", size);
            QVERIFY(!seam.path.isEmpty());
        }
        CColorDialog d(settings, false);
        // Set to a known folder so that the start directory in the chooser request can be compared
        // below.
        d.imageFolder = dir.path();
        QTest::mouseClick(d.addImageCheck, Qt::LeftButton); // the kit box reacts to the press
        // click() does nothing on a disabled button, so the box has to be checked first. The seam
        // answers within the call, and the picture has been handled when it returns.
        d.openImageButton->click();
        QCOMPARE(seam.lastFile.title, QString("Open File"));
        QCOMPARE(seam.lastFile.directory, dir.path());
        QCOMPARE(seam.lastFile.filter, QString("Image Files (*.png *.jpg *.jpeg *.tiff *.tif *.bmp)"));
        QCOMPARE(d.ground.image.size(), stored);
        QCOMPARE(d.ground.image.isNull(), size.isEmpty());
        if (!size.isEmpty())
            QCOMPARE(d.imageLabel->pixmap(Qt::ReturnByValue).size(), QSize(100, 110)); // "Fit Size" fills the label
    }

    void cancelledChooserKeepsThePicture()
    {
        SeamAnswers seam; // answers with an empty path
        CColorDialog d(settings, false);
        d.ground.image = QImage(20, 10, QImage::Format_RGB32);
        // Called directly because the open button is still disabled. An empty path stands for a
        // cancelled chooser and must not replace the picture already there.
        d.slotLoadImage();
        QCOMPARE(d.ground.image.size(), QSize(20, 10));
    }

    void pictureViews()
    {
        CColorDialog d(settings, false);
        d.slotSetImage(); // no picture: nothing to show
        QVERIFY(d.imageLabel->pixmap(Qt::ReturnByValue).isNull());
        d.ground.image = QImage(40, 30, QImage::Format_RGB32);
        d.ground.image.fill(Qt::red);
        QTest::mouseClick(d.addImageCheck, Qt::LeftButton); // the kit box reacts to the press
        d.actualSizeRadio->click();
        // Actual size shows the picture's own 40 by 30 pixels. Fitting stretches it to the label's
        // 100 by 110 without keeping the proportions.
        QCOMPARE(d.imageLabel->pixmap(Qt::ReturnByValue).size(), QSize(40, 30));
        d.fitSizeRadio->click();
        QCOMPARE(d.imageLabel->pixmap(Qt::ReturnByValue).size(), QSize(100, 110));
    }

    // The mode alone has to restore both controls: the box is checked for 1 and 2, and actual size
    // is selected for 1 and 3.
    void groundRoundTrip_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("actual");
        QTest::newRow("picture 1:1") << 1 << true << true << true;
        QTest::newRow("picture fitted") << 2 << true << true << false;
        QTest::newRow("colour only 1:1, picture kept") << 3 << true << false << true;
        QTest::newRow("colour only fit") << 4 << true << false << false;
        QTest::newRow("no picture") << 4 << false << false << false;
    }
    void groundRoundTrip()
    {
        QFETCH(int, mode);
        QFETCH(bool, picture);
        QFETCH(bool, checked);
        QFETCH(bool, actual);
        background b;
        b.color = QColor(200, 40, 90);
        b.mode = qint8(mode);
        if (picture) {
            b.image = QImage(60, 20, QImage::Format_RGB32);
            b.image.fill(Qt::green);
        }
        CColorDialog d(settings, false);
        d.slotSetGround(b);
        QCOMPARE(int(d.ground.mode), mode);
        QCOMPARE(d.addImageCheck->isChecked(), checked);
        QCOMPARE(d.openImageButton->isEnabled(), checked);
        QCOMPARE(d.actualSizeRadio->isChecked(), actual);
        QCOMPARE(d.fitSizeRadio->isChecked(), !actual);
        // The boxes show the colour after its conversion to HSV, so red is compared exactly with
        // that result and, in the next check, within one of the original 200.
        QCOMPARE(d.redSpin->value(), QColor::fromHsv(d.hue, d.sat, d.val).red());
        QVERIFY(qAbs(d.redSpin->value() - 200) <= 1);
        // The preview appears for modes 3 and 4 too, where the picture is kept but not used.
        if (picture)
            QCOMPARE(d.imageLabel->pixmap(Qt::ReturnByValue).size(), actual ? QSize(60, 20) : QSize(100, 110));
        // OK works out the mode again from the controls, so getting the same number back shows
        // that slotSetGround set them correctly. The picture has to survive even when its box is
        // unchecked.
        d.slotOk();
        QCOMPARE(int(d.ground.mode), mode);
        QCOMPARE(d.ground.image.size(), b.image.size());
    }

    void spinBoxesDoNotFeedBack()
    {
        CColorDialog d(settings, true);
        // Counts valueChanged per box; a box that has not fired has no entry and reads as 0.
        QMap<QSpinBox *, int> changes;
        for (QSpinBox *box : {d.hueSpin, d.satSpin, d.valSpin, d.redSpin, d.greenSpin, d.blueSpin})
            connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [&changes, box] { ++changes[box]; });
        const int green = d.greenSpin->value();
        const int blue = d.blueSpin->value();

        d.redSpin->setValue(200);
        QCOMPARE(changes.value(d.redSpin), 1);
        // Editing red must update the HSV boxes without writing to the other RGB boxes. A signal
        // from one of those would start a second conversion and could shift the colour through
        // rounding.
        QCOMPARE(changes.value(d.greenSpin), 0);
        QCOMPARE(changes.value(d.blueSpin), 0);
        int h, s, v;
        QColor(200, green, blue).getHsv(&h, &s, &v);
        QCOMPARE(d.hueSpin->value(), h);
        QCOMPARE(d.satSpin->value(), s);
        QCOMPARE(d.valSpin->value(), v);
        // The preview is drawn from the rounded HSV values, not from the numbers typed into the
        // RGB boxes.
        QCOMPARE(labelImage(d.previewLabel).pixel(3, 3), QColor::fromHsv(h, s, v).rgb());

        changes.clear();
        d.hueSpin->setValue(10);
        QCOMPARE(changes.value(d.hueSpin), 1);
        QCOMPARE(changes.value(d.satSpin), 0);
        QCOMPARE(changes.value(d.valSpin), 0);
        // s and v still hold the results of the red edit, which the hue edit must leave as they
        // were.
        const QColor c = QColor::fromHsv(10, s, v);
        QCOMPARE(d.redSpin->value(), c.red());
        QCOMPARE(d.greenSpin->value(), c.green());
        QCOMPARE(d.blueSpin->value(), c.blue());
        QCOMPARE(d.hue, 10);

        // A grey typed into the RGB boxes leaves the hue box at 0.
        d.redSpin->setValue(60);
        // Each call converts the colour anew. Red has to stay at 60 through the next two calls, or
        // the last one would not produce a grey.
        d.greenSpin->setValue(60);
        d.blueSpin->setValue(60);
        QCOMPARE(d.hue, -1);
        QCOMPARE(d.hueSpin->value(), 0);
        QCOMPARE(d.satSpin->value(), 0);
    }

    void modLabelSignals()
    {
        CModLabel label;
        label.resize(50, 50);
        QStringList events;
        // signalClick is overloaded for a position and for a colour, so QOverload has to pick the
        // one meant.
        connect(&label, QOverload<QPoint>::of(&CModLabel::signalClick), this,
                [&](QPoint p) { events << QString("pos %1,%2").arg(p.x()).arg(p.y()); });
        connect(&label, QOverload<QColor &>::of(&CModLabel::signalClick), this,
                [&](QColor &c) { events << "color " + c.name(); });

        // The right button is used on purpose: the label reacts to it just as to the left one.
        QTest::mousePress(&label, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
        QVERIFY(label.pressed);
        QMouseEvent drag(QEvent::MouseMove, QPointF(7, 8), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(&label, &drag);
        QTest::mouseRelease(&label, Qt::RightButton, Qt::NoModifier, QPoint(7, 8));
        QVERIFY(!label.pressed);
        QMouseEvent hover(QEvent::MouseMove, QPointF(9, 9), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&label, &hover);
        label.rgb = 0x123456;
        QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        // A press sends the position and then the label's colour, while a drag sends the position
        // alone. The release and the move without a press add nothing. The first colour is black
        // because rgb had not been set by then.
        QCOMPARE(events, QStringList({"pos 3,4", "color #000000", "pos 7,8", "pos 1,1", "color #123456"}));
    }

private:
    // Null until initTestCase has run; the dialogs receive this pointer and share the object.
    CAppSettings *settings = nullptr;
};

ZT_TEST_WIDGETS_MAIN(TestColorDialog)
#include "tst_colordialog.moc"
