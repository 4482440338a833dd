/*
 * Checks how the view state stored in a collection comes back when it is opened. Each test writes
 * a small collection into the fixture's folder, setting properties or document fields in the
 * callback of writeCollection, then opens it in a CCollector and compares the widgets and the
 * document with what was stored. viewState and storedPresentation go through openInWindow, since
 * splitter sizes, visible views and the painted title need a window on screen; the last test loads
 * the document without one. The fixture is begun before and ended after each test, and the file
 * must be written before the controller is given its path.
 */
#include "OpenDocFixture.h"

#include "AweasomeDropDownComboBox.h"
#include "AweasomePopupMenuColumnar.h"
#include "CListView.h"
#include "CTab.h"
#include "viewListModel.h"

class TestViewState : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;
    QString dir() const { return m_fixture.dir(); }

    // A controller in a shown window that has opened the collection at path, as a start with it
    // does; null when the window never came on screen.
    static CCollector *openInWindow(QWidget &window, const QString &path)
    {
        // The window owns the controller, so the returned pointer is good only as long as the
        // caller's window lives.
        auto *c = new CCollector(&window);
        window.resize(1000, 700);
        c->resize(1000, 700);
        fillSplitters(*c);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        // The path has to be set first, as OnOpenDoc is not given one.
        nameDocument(*c, path);
        c->OnOpenDoc(true);
        return c;
    }

private slots:
    void initTestCase() { OpenDocFixture::checkEnvironment(); }
    void init() { m_fixture.begin(); }
    void cleanup() { m_fixture.end(); }

    // ---- The view state a collection keeps ------------------------------------------------

    void viewState_data()
    {
        // The first three columns are what the file holds, the others what is expected after the
        // open.
        QTest::addColumn<QStringList>("props");      // "key=value"
        QTest::addColumn<int>("storedThumb");
        QTest::addColumn<int>("storedSort");
        QTest::addColumn<int>("thumb");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("filterIds");      // "filterId/lastFilterId"
        QTest::addColumn<bool>("tagSwitch");
        QTest::addColumn<QStringList>("tagStates");  // per field
        QTest::addColumn<QString>("search");         // "field|keys|op"
        QTest::addColumn<QStringList>("searchKeys"); // the keys as stored afterwards
        QTest::addColumn<bool>("splittersSet");

        // What a collection without the keys ends up with: each of the three fields with its tag
        // filter off and no values, and a search on field 0 with op 3, which is also written back
        // to the properties.
        const QStringList off{"0:", "0:", "0:"};
        const QString ownSearch = "0||3";
        const QStringList ownKeys{"0", "3"};
        QTest::newRow("no keys") << QStringList() << 64 << 0 << 64 << 0 << false << "0/0" << false << off
                                 << ownSearch << ownKeys << false;
        // A size below 16 is replaced by 22, not raised to the nearest bound: 8 and 15 both give
        // 22, while 16 is kept.
        QTest::newRow("thumb 8") << QStringList() << 8 << 0 << 22 << 0 << false << "0/0" << false << off << ownSearch
                                 << ownKeys << false;
        QTest::newRow("thumb 15") << QStringList() << 15 << 0 << 22 << 0 << false << "0/0" << false << off
                                  << ownSearch << ownKeys << false;
        QTest::newRow("thumb 16") << QStringList() << 16 << 0 << 16 << 0 << false << "0/0" << false << off
                                  << ownSearch << ownKeys << false;
        QTest::newRow("thumb 176") << QStringList() << 176 << 0 << 176 << 0 << false << "0/0" << false << off
                                   << ownSearch << ownKeys << false;
        // At the upper end the size is cut to the bound instead: 200 becomes 176.
        QTest::newRow("thumb 200") << QStringList() << 200 << 0 << 176 << 0 << false << "0/0" << false << off
                                   << ownSearch << ownKeys << false;
        // Column 40 does not exist in a grid of three, so the sort falls on the last one, index 2.
        QTest::newRow("sort past the last column") << QStringList() << 64 << 40 << 64 << 2 << false << "0/0" << false
                                                   << off << ownSearch << ownKeys << false;
        // The low part of the sort state is the column and 0x10000 marks descending: 0x10000 | 1
        // is column 1, descending.
        QTest::newRow("sort descending") << QStringList() << 64 << (0x10000 | 1) << 64 << 1 << true << "0/0" << false
                                         << off << ownSearch << ownKeys << false;
        QTest::newRow("both filter ids") << QStringList{"filterId=3", "lastFilterId=2"} << 64 << 0 << 64 << 0 << false
                                         << "3/2" << false << off << ownSearch << ownKeys << false;
        // An empty lastFilterId makes the pair incomplete, and the filterId of 3 is dropped with
        // it.
        QTest::newRow("filter id without last") << QStringList{"filterId=3", "lastFilterId="} << 64 << 0 << 64 << 0
                                                << false << "0/0" << false << off << ownSearch << ownKeys << false;
        // '#' separates the fields, "[|]" a field's switch from its values, "[,]" the values. The
        // first entry is therefore on with a and b, the second off but still keeping c, the third
        // on with no value.
        QTest::newRow("tag filter") << QStringList{"tagFilterEna=true", "filterEnaAndVal=true[|]a[,]b#false[|]c#true[|]"}
                                    << 64 << 0 << 64 << 0 << false << "0/0" << true
                                    << QStringList{"1:a,b", "0:c", "1:"} << ownSearch << ownKeys << false;
        // A '#' inside a value is stored as %23, as a bare one would end the entry; it is decoded
        // only after the split.
        QTest::newRow("tag value holding #") << QStringList{"tagFilterEna=true", "filterEnaAndVal=true[|]Set %232[,]b#false[|]#true[|]"}
                                             << 64 << 0 << 64 << 0 << false << "0/0" << true
                                             << QStringList{"1:Set #2,b", "0:", "1:"} << ownSearch << ownKeys << false;
        // Three entries match the three fields, so the string is taken, but an entry without "[|]"
        // counts as off with no values: "true" alone does not switch its field on.
        QTest::newRow("tag values without separator") << QStringList{"tagFilterEna=true", "filterEnaAndVal=true[|]a#true#x"}
                                                      << 64 << 0 << 64 << 0 << false << "0/0" << true
                                                      << QStringList{"1:a", "0:", "0:"} << ownSearch << ownKeys << false;
        // Two entries for three fields: none of them is applied, not even the first, yet the
        // overall switch stays on.
        QTest::newRow("tag entries of another structure")
            << QStringList{"tagFilterEna=true", "filterEnaAndVal=true[|]a#true[|]b"} << 64 << 0 << 64 << 0 << false
            << "0/0" << true << off << ownSearch << ownKeys << false;
        // With the switch off the entries are not applied, though their number and form are right.
        QTest::newRow("tag filter off") << QStringList{"tagFilterEna=false", "filterEnaAndVal=true[|]a#true[|]#true[|]"}
                                        << 64 << 0 << 64 << 0 << false << "0/0" << false << off << ownSearch << ownKeys
                                        << false;
        // The switch alone is not enough: without filterEnaAndVal it ends up off.
        QTest::newRow("tag filter without values") << QStringList{"tagFilterEna=true"} << 64 << 0 << 64 << 0 << false
                                                   << "0/0" << false << off << ownSearch << ownKeys << false;
        QTest::newRow("search one field") << QStringList{"fastSearchParam.fieldid=2", "fastSearchParam.op=9"} << 64 << 0
                                          << 64 << 0 << false << "0/0" << false << off << "2||9"
                                          << QStringList{"2", "9"} << false;
        // A fieldid holding "[,]" is a list rather than an index: it is split into f0, an empty
        // text and f2, while the field index stays 0. The empty place is kept, and the key is
        // stored again unchanged.
        QTest::newRow("search keys") << QStringList{"fastSearchParam.fieldid=f0[,][,]f2", "fastSearchParam.op=1"} << 64
                                     << 0 << 64 << 0 << false << "0/0" << false << off << "0|f0,,f2|1"
                                     << QStringList{"f0[,][,]f2", "1"} << false;
        // A fieldid without its op is not used, and the stored key is overwritten with the default
        // pair.
        QTest::newRow("search without op") << QStringList{"fastSearchParam.fieldid=2"} << 64 << 0 << 64 << 0 << false
                                           << "0/0" << false << off << ownSearch << ownKeys << false;
        // Two sizes for the outer splitter, then two for the inner one. Exactly four numbers are
        // needed; with three or five, as in the next rows, none is applied.
        QTest::newRow("geometry") << QStringList{"Geometry=120#500#260#240"} << 64 << 0 << 64 << 0 << false << "0/0"
                                  << false << off << ownSearch << ownKeys << true;
        QTest::newRow("geometry of 3") << QStringList{"Geometry=120#500#260"} << 64 << 0 << 64 << 0 << false << "0/0"
                                       << false << off << ownSearch << ownKeys << false;
        QTest::newRow("geometry of 5") << QStringList{"Geometry=120#500#260#240#9"} << 64 << 0 << 64 << 0 << false
                                       << "0/0" << false << off << ownSearch << ownKeys << false;
    }

    // The filter ids a document gets from the reader are 0; the keys set them only together.
    void viewState()
    {
        QFETCH(QStringList, props);
        QFETCH(int, storedThumb);
        QFETCH(int, storedSort);
        QFETCH(int, thumb);
        QFETCH(int, sortColumn);
        QFETCH(bool, descending);
        QFETCH(QString, filterIds);
        QFETCH(bool, tagSwitch);
        QFETCH(QStringList, tagStates);
        QFETCH(QString, search);
        QFETCH(QStringList, searchKeys);
        QFETCH(bool, splittersSet);

        // Two String fields and a Category field, all in the grid.
        const QString path = writeCollection(dir() + "/a", "Viewed", 2, 3, [&](CDataFile &d) {
            // Split at the first '=' only, so a value may hold more of them. "lastFilterId="
            // stores the key with an empty value, which is not the same as leaving the key out.
            for (const QString &p : props)
                d.doc.props.insert(p.section('=', 0, 0), p.section('=', 1));
            d.doc.thumbSize = quint8(storedThumb);
            d.doc.sortState = storedSort;
        });
        QVERIFY(!path.isEmpty());

        Seam seam;
        QWidget window;
        CCollector *c = openInWindow(window, path);
        QVERIFY(c);

        QCOMPARE(seam.boxes, QStringList());
        QCOMPARE(c->datafile->doc.docName, QString("Viewed"));
        QCOMPARE(c->thumbSize, thumb);
        QCOMPARE(c->gridHeader->sortIndicatorSection(), sortColumn);
        QCOMPARE(c->gridHeader->sortIndicatorOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The ribbon's sort lists are filled for the grid's columns and show the sort.
        AweasomeDropDownComboBox *sortList = c->ribbon->sortDropDown();
        // Each column has two entries, ascending then descending, so three columns make six.
        // Column 1 descending is index 2 * 1 + 1 = 3. The second list has one entry more.
        QCOMPARE(sortList->count(), 2 * c->datafile->fieldSummaries.size());
        QCOMPARE(c->ribbon->subSortDropDown()->count(), sortList->count() + 1);
        QCOMPARE(sortList->currentIndex(), 2 * sortColumn + (descending ? 1 : 0));
        QCOMPARE(QString("%1/%2").arg(c->datafile->filterId).arg(c->datafile->lastFilterId), filterIds);
        QCOMPARE(c->datafile->doc.categorySelectionOn, tagSwitch);
        QStringList states;
        for (const D::sheaderdata &h : c->datafile->doc.docHeader)
            states << tagState(h);
        QCOMPARE(states, tagStates);
        const D::sFormulaElement &p = c->fastSearchParam;
        QCOMPARE(QString("%1|%2|%3").arg(p.fieldIndex).arg(p.extraTexts.join(",")).arg(p.op), search);
        const QMap<QString, QString> &stored = c->datafile->doc.props;
        // The open itself writes the search keys into the properties, also where the file had
        // none; the check of modified below shows that this does not count as a change.
        QCOMPARE((QStringList{stored.value("fastSearchParam.fieldid"), stored.value("fastSearchParam.op")}), searchKeys);
        // A splitter spreads the stored sizes over the room it has, keeping their proportion.
        const auto share = [](QSplitter *s) {
            const QList<int> sizes = s->sizes();
            return qRound(1000.0 * sizes.at(0) / (sizes.at(0) + sizes.at(1)));
        };
        if (splittersSet) {
            QVERIFY2(qAbs(share(c->outerSplitter) - 194) <= 3, qPrintable(QString::number(share(c->outerSplitter))));
            QVERIFY2(qAbs(share(c->innerSplitter) - 520) <= 3, qPrintable(QString::number(share(c->innerSplitter))));
        } else {
            // One splitter away from the stored proportion is enough to show that the sizes were
            // not applied.
            QVERIFY(qAbs(share(c->outerSplitter) - 194) > 3 || qAbs(share(c->innerSplitter) - 520) > 3);
        }
        QCOMPARE(stored.value("searchedString"), QString());
        QVERIFY(!c->datafile->modified);
        // Skipping the manager asks nothing, the database manager included.
        QCOMPARE(seam.count("databaseManager"), 0);
        // Painting names the collection in the main window's title.
        QTRY_COMPARE(window.windowTitle(), QString("Zentari - Viewed"));
    }

    // The presentation a collection was left in comes back at the next open.
    void storedPresentation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("cards");
        QTest::newRow("cards") << "Thumb" << true;
        QTest::newRow("list") << "List" << false;
        QTest::newRow("unset") << "" << false;
    }

    // Exactly one of the two views may be visible, the one that dataViewer names; without the key
    // it is the grid.
    void storedPresentation()
    {
        QFETCH(QString, stored);
        QFETCH(bool, cards);
        const QString path = writeCollection(dir() + "/a", "Shown", 2, 3, [&](CDataFile &d) {
            // The "unset" row leaves the key out altogether instead of storing an empty value.
            if (!stored.isEmpty())
                d.doc.props.insert("dataViewer", stored);
        });
        QVERIFY(!path.isEmpty());

        Seam seam;
        QWidget window;
        CCollector *c = openInWindow(window, path);
        QVERIFY(c);

        QCOMPARE(c->listWidget->thumbview->isVisible(), cards);
        QCOMPARE(c->listWidget->dataGrid->isVisible(), !cards);
        if (cards)
            QCOMPARE(c->listWidget->model()->rowCount(), 3);
        // The key is filled in by the open: a collection that had none now says "List", and is
        // still unmodified.
        QCOMPARE(c->datafile->doc.props.value("dataViewer"), QString(cards ? "Thumb" : "List"));
        QVERIFY(!c->datafile->modified);
    }

    // Loading copies "Ignore diaeresis" to "Ignore diaeresis init", a key the written file was not
    // given. No window is needed, so the controller has no parent and loadDocument is called
    // directly.
    void ignoreDiaeresisInitCopied()
    {
        const QString path = writeCollection(dir() + "/a", "Folded", 1, 1,
                                             [](CDataFile &d) { d.doc.props.insert("Ignore diaeresis", "1"); });
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, path);
        QVERIFY(c.loadDocument(false));
        QCOMPARE(c.datafile->doc.props.value("Ignore diaeresis init"), QString("1"));
        // A successful load also enters the collection in the recent list, by its absolute path.
        QVERIFY(c.settings->recentDocuments.contains(QFileInfo(path).absoluteFilePath()));
    }
};

ZT_TEST_WIDGETS_MAIN(TestViewState)
#include "tstx_viewstate.moc"
