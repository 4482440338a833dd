/*
 * Exercises the memory block that holds a record's field nodes together, from its creation to its
 * release. Doc builds a document from a list of field types, and initRecordFields() then gives a
 * record its nodes, which lie in one block at the offsets kept in m_blockOffset; a node from
 * createField() or cloneField() stands alone with offset 0. The cases delete, move, copy and
 * assign such nodes and compare them through describe() with standalone nodes filled from the same
 * seed. Block counts are measured against the number taken in init(), and cleanup() demands that
 * number again when a case ends.
 */
#include <QtTest>

#include "CDataFile.h"
#include "CNodeBlock.h"
#include "DocumentFixture.h"
#include "FieldNodeText.h"
#include "ZtTestEnvironment.h"

#include <QRandomGenerator>

#include <algorithm>

using D = CDataFile;

namespace {

// Gives every member of the node a value of its own, different for every `seed`.
void fill(D::sfielddata *f, int seed)
{
    const QString tag = QString::number(seed);
    // The casts follow the type code, so a code must stay in the branch of the class its node
    // really has; five codes share the integer layout.
    switch (f->type) {
    case D::FT_NUMBER: static_cast<D::sfieldNumber *>(f)->value = seed + 0.25; break;
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_12:
    case D::FT_TIME: static_cast<D::sfieldInteger *>(f)->value = seed * 3 + 1; break;
    case D::FT_ICON: {
        auto *n = static_cast<D::sfieldIcon *>(f);
        n->value = seed;
        // The shift puts the value above the low 32 bits (seed 1 gives 8589934592), so a uid cut
        // down to an int somewhere on its way would show up in a comparison.
        n->uid = qint64(seed) << 33;
        n->icons.append(QImage(2, 2, QImage::Format_RGB32));
        break;
    }
    case D::FT_STRING:
    case D::FT_TEXT: {
        auto *n = static_cast<D::sfieldString *>(f);
        n->value = "text " + tag;
        n->searchText = "search " + tag;
        break;
    }
    // Image lists, like the icons above, are appended to and not replaced, so a node must be
    // filled just once to equal a reference node filled once.
    case D::FT_IMAGELIST: static_cast<D::sfieldImageList *>(f)->value.append(idNameImg(seed, "img " + tag)); break;
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY: static_cast<D::sfieldCategory *>(f)->value = "category " + tag; break;
    case D::FT_TAGS: static_cast<D::sfieldTags *>(f)->value = {seed, seed + 1}; break;
    case D::FT_AUTHORS: static_cast<D::sfieldAuthors *>(f)->value = QStringList{"author " + tag, "second"}; break;
    case D::FT_FORMULA: {
        auto *n = static_cast<D::sfieldFormula *>(f);
        n->value = seed * 1.5;
        n->resultText = "result " + tag;
        n->textValue = "value " + tag;
        n->script = "script " + tag;
        n->auxInt = seed;
        n->auxText = "aux " + tag;
        break;
    }
    case D::FT_LOCATION: {
        auto *n = static_cast<D::sfieldLocation *>(f);
        n->latitude = seed * 0.1;
        n->longitude = -seed * 0.2;
        break;
    }
    }
}

// A document of the given structure, with no store and no settings.
struct Doc
{
    D d{nullptr, nullptr};
    // makeHeader() gives the definitions one type each in the order of the list, so an index into
    // the list is also the slot in the record.
    explicit Doc(const QList<int> &types) { d.doc.docHeader = makeHeader(types); }
    void init(ScopedRecord &r) { d.initRecordFields(r.get()); }
};

// The start of the block a node of a block lies in.
const char *blockOf(const D::sfielddata *f)
{
    // The offset counts bytes from the start of the block to the node. For a standalone node it is
    // 0 and the result is the node's own address, so comparing blocks makes sense for block nodes
    // alone.
    return reinterpret_cast<const char *>(f) - f->m_blockOffset;
}

// The count covers the blocks of all records, which is why the cases compare it with m_liveAtStart
// and not with fixed numbers.
qint64 live()
{
    return CNodeBlock::liveBlocks();
}

} // namespace

// Qt Test runs init() before and cleanup() after each data row, so a row that loses a block fails
// by itself and does not shift the counts of the next one.
class TestNodeBlock : public QObject
{
    Q_OBJECT

    qint64 m_liveAtStart = 0;

    static void addSlotRows()
    {
        // Gives one row per field type. The column holds the slot and not the type code, since a
        // record built from everyFieldType() has its nodes in that same order.
        QTest::addColumn<int>("slot");
        const QList<int> types = everyFieldType();
        for (int i = 0; i < types.size(); ++i)
            QTest::addRow("%d %s", types.at(i), qPrintable(fieldTypeName(types.at(i)))) << i;
    }

private slots:
    void init() { m_liveAtStart = live(); }
    // However a case ends, every block it made is gone again.
    void cleanup() { QCOMPARE(live(), m_liveAtStart); }

    void blockNodesMatchCreatedNodes_data() { addSlotRows(); }
    // A node placed in a block must look the same as one made by createField() with the same type
    // and key, with only the offset telling them apart.
    void blockNodesMatchCreatedNodes()
    {
        QFETCH(int, slot);
        Doc doc(everyFieldType());
        const int type = everyFieldType().at(slot);
        const QString key = doc.d.doc.docHeader.at(slot).key;
        ScopedRecord r;
        doc.init(r);
        QCOMPARE(live(), m_liveAtStart + 1);
        QCOMPARE(r->fieldCount(), everyFieldType().size());

        D::sfielddata *node = r->fieldAt(slot);
        D::sfielddata *created = D::createField(type, key);
        // For the type without a node both pointers are null, so describe() is handed null twice
        // here and the null check can wait until after the comparison.
        QCOMPARE(describe(node), describe(created));
        if (!created) {
            QCOMPARE(type, int(D::FT_NONE5));
            return;
        }
        // Offset 0 is the mark of a node outside any block. Therefore even the first node of a
        // block has to start past the block's beginning.
        QCOMPARE(created->m_blockOffset, 0u);
        QVERIFY(node->m_blockOffset != 0);
        QVERIFY(D::deleteFieldNode(created, type, key));
    }

    // Looks at the layout of two records built side by side: one block each, with the nodes in
    // slot order.
    void oneBlockPerRecord()
    {
        Doc doc(everyFieldType());
        ScopedRecord first, second;
        doc.init(first);
        doc.init(second);
        QCOMPARE(live(), m_liveAtStart + 2);
        for (ScopedRecord *r : {&first, &second}) {
            const char *block = nullptr;
            // Starting from 0 makes the first comparison also demand an offset above 0; after that
            // each node must lie behind the one before it.
            quint32 lastOffset = 0;
            for (D::sfielddata *f : qAsConst(r->rec.fields)) {
                if (!f)
                    continue;
                if (!block)
                    block = blockOf(f);
                QCOMPARE(blockOf(f), block);
                QVERIFY(f->m_blockOffset > lastOffset);
                // Nodes hold double and qint64 members, so each must start on a multiple of 8.
                QCOMPARE(f->m_blockOffset % 8, 0u);
                lastOffset = f->m_blockOffset;
            }
        }
        QVERIFY(blockOf(first->fieldAt(0)) != blockOf(second->fieldAt(0)));

        // Nodes side by side do not overlap: what each holds survives its neighbours' values.
        for (int i = 0; i < first->fieldCount(); ++i) {
            // The seed differs from slot to slot, so a write that runs into the neighbour changes
            // what the neighbour describes. All nodes are filled before the first one is compared.
            if (D::sfielddata *f = first->fieldAt(i))
                fill(f, 100 + i);
        }
        for (int i = 0; i < first->fieldCount(); ++i) {
            D::sfielddata *f = first->fieldAt(i);
            if (!f)
                continue;
            D::sfielddata *want = D::createField(f->type, f->key());
            fill(want, 100 + i);
            QCOMPARE(describe(f), describe(want));
            // An empty key leaves the key out of the check, so the type alone has to match here.
            D::deleteFieldNode(want, want->type, QString());
        }
    }

    // The nodes of a record go one at a time (a field removed, a node replaced); the block
    // must last exactly as long as its last node.
    void blockGoesWithItsLastNode_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("first to last") << QString("forward");
        QTest::newRow("last to first") << QString("backward");
        QTest::newRow("from the middle out") << QString("middle");
        QTest::newRow("shuffled") << QString("shuffled");
    }
    void blockGoesWithItsLastNode()
    {
        QFETCH(QString, order);
        Doc doc(everyFieldType());
        ScopedRecord r;
        doc.init(r);
        // Holds only slots with a node. The type without one would otherwise be counted as a
        // deletion and spoil the test for the last node below.
        QList<int> nodeSlots;
        for (int i = 0; i < r->fieldCount(); ++i) {
            if (r->fieldAt(i))
                nodeSlots.append(i);
        }
        if (order == "backward") {
            std::reverse(nodeSlots.begin(), nodeSlots.end());
        } else if (order == "middle") {
            // Orders slots by their distance from the middle. With 17 slots mid is 8, so slot 8
            // goes first, then 7 and 9 in either order, because std::sort does not keep the order
            // of equal elements.
            std::sort(nodeSlots.begin(), nodeSlots.end(), [&](int a, int b) {
                const int mid = r->fieldCount() / 2;
                return qAbs(a - mid) < qAbs(b - mid);
            });
        } else if (order == "shuffled") {
            // A fixed seed repeats the same order on each run, so a failure can be reproduced.
            QRandomGenerator random(7);
            std::shuffle(nodeSlots.begin(), nodeSlots.end(), random);
        }
        for (int i = 0; i < r->fieldCount(); ++i) {
            // The seed is the slot number; the reference nodes in the loop below must be filled
            // with the same one.
            if (D::sfielddata *f = r->fieldAt(i))
                fill(f, i);
        }

        for (int n = 0; n < nodeSlots.size(); ++n) {
            const int slot = nodeSlots.at(n);
            D::sfielddata *f = r->fieldAt(slot);
            // A refused delete leaves the node and its block alone.
            QVERIFY(!D::deleteFieldNode(f, f->type == D::FT_STRING ? D::FT_TEXT : D::FT_STRING, QString()));
            // Here the type is right and only the key is wrong, so the key check is tested apart
            // from the type check in the line before.
            QVERIFY(!D::deleteFieldNode(f, f->type, "not its key"));
            QCOMPARE(live(), m_liveAtStart + 1);

            QVERIFY(D::deleteFieldNode(f, f->type, f->key()));
            // deleteFieldNode() gets the node and knows nothing of the slot. Without this line the
            // loop below, and later the emptying of the record, would reach a freed node.
            r.rec.fields[slot] = nullptr;
            // With 16 nodes this turns true at n = 15; until then one remaining node is enough to
            // keep the whole block.
            const bool last = n + 1 == nodeSlots.size();
            QCOMPARE(live(), m_liveAtStart + (last ? 0 : 1));
            // Those left are untouched by their neighbours going.
            for (int i = 0; i < r->fieldCount(); ++i) {
                D::sfielddata *left = r->fieldAt(i);
                if (!left)
                    continue;
                // The reference is made anew outside any block with the same type, key and seed,
                // so it cannot be harmed by the deletions it is compared after.
                D::sfielddata *want = D::createField(left->type, left->key());
                fill(want, i);
                QCOMPARE(describe(left), describe(want));
                D::deleteFieldNode(want, want->type, QString());
            }
        }
    }

    // A node may leave its record for another; its block then stays for it.
    void movedNodeOutlivesItsRecord_data()
    {
        QTest::addColumn<bool>("byAppend");
        QTest::addColumn<bool>("twoNodes");
        QTest::newRow("into a slot") << false << false;
        QTest::newRow("appended") << true << false;
        QTest::newRow("two nodes, two records") << false << true;
    }
    void movedNodeOutlivesItsRecord()
    {
        QFETCH(bool, byAppend);
        QFETCH(bool, twoNodes);
        Doc doc(everyFieldType());
        // The slots are looked up by type, so the case does not depend on the order of
        // everyFieldType().
        const int stringSlot = everyFieldType().indexOf(D::FT_STRING);
        const int tagsSlot = everyFieldType().indexOf(D::FT_TAGS);
        ScopedRecord first, second, third;
        doc.init(first);
        doc.init(second);
        QCOMPARE(live(), m_liveAtStart + 2);

        D::sfielddata *moved = first->fieldAt(stringSlot);
        fill(moved, 5);
        if (byAppend) {
            // The third record was never given fields, so the node lands in its slot 0, where it
            // is read further down.
            third->appendField(moved, "moved");
        } else {
            // setFieldAt() hands the old node back to the caller's care without freeing it, so its
            // pointer has to be taken before the slot is overwritten.
            D::sfielddata *replaced = second->fieldAt(stringSlot);
            second->setFieldAt(stringSlot, moved, "moved");
            QCOMPARE(second->fieldAt(stringSlot), moved);
            QVERIFY(D::deleteFieldNode(replaced, D::FT_STRING, QString()));
        }
        // Until this line two records hold the same node. Emptying the first one would free it
        // under the record that took it over.
        first.rec.fields[stringSlot] = nullptr;
        D::sfielddata *alsoMoved = nullptr;
        if (twoNodes) {
            alsoMoved = first->fieldAt(tagsSlot);
            fill(alsoMoved, 6);
            third->appendField(alsoMoved, "also moved");
            first.rec.fields[tagsSlot] = nullptr;
        }

        doc.d.deleteRecordFields(first.get());
        QCOMPARE(first->fieldCount(), 0);
        // The first record is empty, yet its block remains for the moved node, and the second
        // record still has its own: two blocks in each of the three rows.
        QCOMPARE(live(), m_liveAtStart + 2);
        D::sfielddata *want = D::createField(D::FT_STRING, "moved");
        fill(want, 5);
        // Both ways of moving give the node the key "moved", which is why the reference was
        // created with that key.
        QCOMPARE(describe(moved), describe(want));
        D::deleteFieldNode(want, D::FT_STRING, QString());

        // The records holding the moved nodes go in turn; the first block goes with the last of them.
        if (twoNodes) {
            doc.d.deleteRecordFields(third.get());
            // The tags node went with the third record, but the string node in the second record
            // still lies in the same first block, so neither block may go yet.
            QCOMPARE(live(), m_liveAtStart + 2);
            QCOMPARE(second->stringValue(stringSlot, D::FT_STRING), QString("text 5"));
            // The second record holds the last node of the first block besides its own nodes, so
            // emptying it releases both blocks.
            doc.d.deleteRecordFields(second.get());
        } else if (byAppend) {
            doc.d.deleteRecordFields(second.get());
            // Only the second record's own block goes here; the first one stays for the node in
            // the third record.
            QCOMPARE(live(), m_liveAtStart + 1);
            QCOMPARE(third->stringValue(0, D::FT_STRING), QString("text 5"));
            doc.d.deleteRecordFields(third.get());
        } else {
            doc.d.deleteRecordFields(second.get());
        }
        QCOMPARE(live(), m_liveAtStart);
    }

    // Copies are nodes of their own: freeing them must not touch the block of the original,
    // nor must the original's block going take them along.
    void copiesStandAlone_data() { addSlotRows(); }
    void copiesStandAlone()
    {
        QFETCH(int, slot);
        Doc doc(everyFieldType());
        ScopedRecord r;
        doc.init(r);
        D::sfielddata *node = r->fieldAt(slot);
        if (!node) {
            // Cloning an empty slot gives null and allocates nothing.
            QVERIFY(!D::cloneField(node));
            return;
        }
        fill(node, 42);
        const QString original = describe(node);

        D::sfielddata *clone = D::cloneField(node);
        QVERIFY(clone && clone != node);
        QCOMPARE(clone->m_blockOffset, 0u);
        QCOMPARE(describe(clone), original);

        // The getters that hand out a node by value.
        QString copied;
        // Starts at 1, a value no passing case leaves behind, so a branch that forgot to set it
        // would fail the comparison with 0.
        quint32 copiedOffset = 1;
        // The getters return temporaries that end with the calling statement, so the description
        // and the offset are taken inside the call.
        const auto keep = [&](const D::sfielddata &copy) {
            copied = describe(&copy);
            copiedOffset = copy.m_blockOffset;
        };
        switch (node->type) {
        case D::FT_STRING: keep(r->stringField(slot)); break;
        case D::FT_TAGS: keep(r->tagsField(slot)); break;
        case D::FT_ICON: keep(r->iconField(slot)); break;
        case D::FT_TIME: keep(r->timeField(slot)); break;
        case D::FT_FORMULA: keep(r->formulaField(slot)); break;
        case D::FT_LOCATION: keep(r->locationField(slot)); break;
        // Types without a by-value getter in this list get values that pass, and for them the
        // clone alone is tested.
        default: copiedOffset = 0; copied = original; break;
        }
        QCOMPARE(copiedOffset, 0u);
        QCOMPARE(copied, original);

        // The block of the original goes first, so the clone must own all that describe() reads
        // from it.
        doc.d.deleteRecordFields(r.get());
        QCOMPARE(live(), m_liveAtStart);
        QCOMPARE(describe(clone), original);
        // Cloning a standalone node and then deleting its source shows that two standalone nodes
        // share nothing either.
        D::sfielddata *cloneOfClone = D::cloneField(clone);
        QVERIFY(D::deleteFieldNode(clone, clone->type, QString()));
        QCOMPARE(describe(cloneOfClone), original);
        QVERIFY(D::deleteFieldNode(cloneOfClone, cloneOfClone->type, QString()));
        QCOMPARE(live(), m_liveAtStart);
    }

    // Assigning a node's values never moves the target out of where it lives.
    void assignmentKeepsWhereTheTargetLives_data()
    {
        QTest::addColumn<int>("target"); // 0 first record's block, 1 second record's block, 2 a node of its own
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("type");
        for (int type : {int(D::FT_STRING), int(D::FT_FORMULA)}) {
            const char *name = type == D::FT_STRING ? "string" : "formula";
            QTest::addRow("%s, block node from another block", name) << 0 << 1 << type;
            // Equal numbers for target and source stand for the two fields of the type in the
            // first record, not for assigning a node to itself.
            QTest::addRow("%s, block node from the same block", name) << 0 << 0 << type;
            QTest::addRow("%s, block node from a node of its own", name) << 0 << 2 << type;
            QTest::addRow("%s, node of its own from a block node", name) << 2 << 1 << type;
        }
    }
    void assignmentKeepsWhereTheTargetLives()
    {
        QFETCH(int, target);
        QFETCH(int, source);
        QFETCH(int, type);
        // Two fields of the type, so that one block can give both ends.
        Doc doc({D::FT_NUMBER, type, D::FT_TAGS, type});
        ScopedRecord first, second;
        doc.init(first);
        doc.init(second);
        D::sfielddata *own = D::createField(type, "own");
        // Indexed by the target and source columns. The entries are slot 1 of the first record,
        // slot 3 of the second and the standalone node.
        D::sfielddata *const ends[] = {first->fieldAt(1), second->fieldAt(3), own};
        D::sfielddata *to = ends[target];
        // In the row 0, 0 the target is slot 1 and the source slot 3 of the same record, so both
        // ends lie in one block.
        D::sfielddata *from = source == target ? first->fieldAt(3) : ends[source];
        fill(from, 9);
        // The target gets another seed than the source, so the comparison after the assignment
        // cannot pass without a real copy.
        fill(to, 1);
        const quint32 offset = to->m_blockOffset;
        const QString want = describe(from);

        if (type == D::FT_STRING)
            *static_cast<D::sfieldString *>(to) = *static_cast<const D::sfieldString *>(from);
        else
            *static_cast<D::sfieldFormula *>(to) = *static_cast<const D::sfieldFormula *>(from);
        QCOMPARE(to->m_blockOffset, offset);
        QCOMPARE(describe(to), want);
        // Through the base as well.
        *to = *ends[target == 2 ? 0 : 2];
        // The assignment through sfielddata copies base members only, and m_blockOffset is one of
        // them by place. It must keep its value, since deletion finds the block, or the lack of
        // one, through it.
        QCOMPARE(to->m_blockOffset, offset);

        // Every node then frees as where it lives says.
        QVERIFY(D::deleteFieldNode(own, type, QString()));
        doc.d.deleteRecordFields(first.get());
        QCOMPARE(live(), m_liveAtStart + 1);
        doc.d.deleteRecordFields(second.get());
    }

    void nodelessStructuresTakeNoBlock_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<bool>("block");
        // Codes without a node class, such as 42, -1 and 99, are treated like type 5: they keep a
        // slot but get no node.
        QTest::newRow("only type 5") << QList<int>{D::FT_NONE5, D::FT_NONE5, D::FT_NONE5} << false;
        QTest::newRow("no fields") << QList<int>() << false;
        QTest::newRow("type 5 and unknown codes") << QList<int>{D::FT_NONE5, 42, -1} << false;
        QTest::newRow("one node among type 5") << QList<int>{D::FT_NONE5, D::FT_STRING, D::FT_NONE5} << true;
        QTest::newRow("unknown code before a node") << QList<int>{99, D::FT_TIME} << true;
    }
    void nodelessStructuresTakeNoBlock()
    {
        QFETCH(QList<int>, types);
        QFETCH(bool, block);
        Doc doc(types);
        ScopedRecord r;
        doc.init(r);
        QCOMPARE(live(), m_liveAtStart + (block ? 1 : 0));
        // Each definition has its slot even when no block was made, so slot numbers stay in step
        // with the structure.
        QCOMPARE(r->fieldCount(), types.size());
        for (int i = 0; i < types.size(); ++i) {
            // The key follows the pattern makeHeader() uses, f0, f1 and so on, so the descriptions
            // can match.
            D::sfielddata *created = D::createField(types.at(i), QStringLiteral("f%1").arg(i));
            QCOMPARE(describe(r->fieldAt(i)), describe(created));
            if (created)
                D::deleteFieldNode(created, created->type, QString());
        }
        doc.d.deleteRecordFields(r.get());
        QCOMPARE(live(), m_liveAtStart);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
ZT_TEST_GUILESS_MAIN(TestNodeBlock)
#include "tst_nodeblock.moc"
