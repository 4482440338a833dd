#pragma once

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDataStream>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

#include <functional>
#include <memory>

#include "ItemChangeMark.h"
#include "ModifiedFlag.h"
#include "idNameImg.h"

class CStorage;
class CAppSettings;
class CFormulaEngine;
class CScriptOrigin;
class QJSEngine;
class CZntWriter;
class CProgressDialog;
class QLocale;
class QWidget;
struct CopyFailure;

// The open collection document: its structure of typed fields, its records, and
// everything stored with them. A plain class: no virtual functions, no QObject.
class CDataFile
{
public:
    // Field type codes. Code 5 has no value node; code 12 holds one integer and has no name.
    enum FIELD_TYPE {
        FT_NUMBER = 0,
        FT_INTEGER = 1,
        FT_DATE = 2,
        FT_STRING = 3,
        FT_TEXT = 4,
        FT_NONE5 = 5,
        FT_IMAGELIST = 6,
        FT_CATEGORY = 7,
        FT_FIXEDCATEGORY = 8,
        FT_TAGS = 9,
        FT_RATING = 10,
        FT_ICON = 11,
        FT_12 = 12,
        FT_AUTHORS = 13,
        FT_FORMULA = 14,
        FT_LOCATION = 15,
        FT_TIME = 16
    };

    // ---- Field value nodes ------------------------------------------------------
    // Nodes have no virtual functions: code reads `type` and treats the node as the
    // class of that type. They are freed only through deleteFieldNode, which destroys
    // each as the class of its type.
    //
    // A node made by createField or copied is a heap object of its own. The nodes a record
    // gets from initRecordFields (and from the reader) share one allocation, a node block
    // (CNodeBlock.h); deleteFieldNode frees such a node in place and the block goes with
    // its last node. Either kind may sit in any record's slot.

    struct sfielddata
    {
        int type;
        // Distance of the node from the start of its node block; 0 for a node of its own.
        // Lies in the padding before the key, so a node is no larger for it.
        quint32 m_blockOffset = 0;
        QString m_key;

        sfielddata(int t, const QString &k) : type(t), m_key(k) {}
        // A copy is a node of its own wherever the original lives; assigning values keeps
        // where the target lives.
        sfielddata(const sfielddata &o) : type(o.type), m_key(o.m_key) {}
        sfielddata &operator=(const sfielddata &o)
        {
            type = o.type;
            m_key = o.m_key;
            return *this;
        }
        QString key() const { return m_key; }
        void setKey(const QString &k) { m_key = k; }
    };

    // The node class of each type, defined in FieldNodes.h (which every user of this header
    // gets with it).
    struct sfieldNumber;
    struct sfieldInteger;
    struct sfieldDate;
    struct sfieldString;
    struct sfieldText;
    struct sfieldImageList;
    struct sfieldCategory;
    struct sfieldFixedCategory;
    struct sfieldTags;
    struct sfieldRating;
    struct sfieldIcon;
    struct sfield12;
    struct sfieldAuthors;
    struct sfieldFormula;
    struct sfieldLocation;
    struct sfieldTime;

    // A new node of the class of `type`, with its key set and defaults; null for 5 and unknown codes.
    static sfielddata *createField(int type, const QString &key);
    // A copy of `node` as the class of its type (null for a null node or an unknown type).
    static sfielddata *cloneField(const sfielddata *node);
    // Destroys `node` as the class of `type`. Refused (false, node untouched) when the node is
    // null, its type differs, or a non-empty `key` differs from the node's key.
    static bool deleteFieldNode(sfielddata *node, int type, const QString &key);

    // ---- Records ---------------------------------------------------------------
    // One item: its head and one node slot per field definition, in structure order.
    // Accessors address a field by (index, type, key): the index is the field's place in
    // the structure, the type its FIELD_TYPE code, and an empty key matches any key. A
    // missing node reads as the neutral value and writes to it are dropped.

    struct slinedata
    {
        QDateTime dateTime;      // last change, UTC; null until built
        quint64 uid = 0;         // stored with the record; 0 until set
        int id = 0;              // item id, given when the nodes are built; never stored
        bool editingDefaults = false; // kept for the entry form's default-values mode
        // A value its Formula fields read (or their script, or a node) was written since they
        // were last computed (a new record has never had them computed): the next refill of the
        // views or save computes them again (CDataFile::recalcOutdatedFormulas). The formulas'
        // own results leave it as it is.
        bool formulasOutdated = true;
        QList<sfielddata *> fields;   // owned nodes; a slot may be null

        // Nodes are not freed here: deleteRecordFields frees them, each by its own type. A
        // record made, or its nodes replaced, moves the mark of item changes. A record freed
        // does not: no item that stays changes, and what was made from it (a parked row) is
        // found by its item id, which only a record made later can carry again.
        slinedata()
        {
            s_inputWrites.fetch_add(1, std::memory_order_relaxed);
            ItemChangeMark::advance();
        }
        ~slinedata() = default;
        slinedata(const slinedata &) = delete;
        slinedata &operator=(const slinedata &) = delete;

        // Slots
        int fieldCount() const { return fields.size(); }
        bool isValidIndex(int index) const { return index >= 0 && index < fields.size(); }
        bool hasFieldAt(int index) const { return isValidIndex(index) && fields.at(index); }
        bool isFieldNull(int index) const { return !hasFieldAt(index); }
        sfielddata *fieldAt(int index) const { return isValidIndex(index) ? fields.at(index) : nullptr; }
        int fieldTypeAt(int index) const { return hasFieldAt(index) ? fields.at(index)->type : -1; }
        QString keyAt(int index) const { return hasFieldAt(index) ? fields.at(index)->key() : QString(""); }
        // Visits the slots from `start` to the end, then from 0 up to `start`; null when
        // `start` is not a valid index or nothing matches. The node is nearly always at
        // `start` itself, which is looked at here without a call.
        sfielddata *findField(int start, int type, const QString &key = QString()) const
        {
            if (!isValidIndex(start))
                return nullptr;
            sfielddata *f = fields.at(start);
            return f && f->type == type && (key.isEmpty() || f->m_key == key) ? f : findFieldAround(start, type, key);
        }
        // findField's node as the class of its type.
        template <typename T>
        T *findFieldAs(int start, int type, const QString &key = QString()) const
        {
            return static_cast<T *>(findField(start, type, key));
        }
        void appendField(sfielddata *node, const QString &key);
        void setFieldAt(int index, sfielddata *node, const QString &key);
        void setFieldList(const QList<sfielddata *> &list)
        {
            noteInputChange();
            fields = list;
        }
        void clearFields()
        {
            noteInputChange();
            fields.clear();
        }
        void freeFieldAt(int index);
        bool deleteField(int index, int type, const QString &key = QString());

        // Typed getters
        double numberValue(int index, int type = FT_NUMBER, const QString &key = QString()) const;
        int intValue(int index, int type, const QString &key = QString()) const;
        QString stringValue(int index, int type, const QString &key = QString()) const;
        QString searchText(int index, int type, const QString &key = QString()) const;
        QList<int> intList(int index, int type = FT_TAGS, const QString &key = QString()) const;
        sfieldTags tagsField(int index, const QString &key = QString()) const;
        sfieldString stringField(int index, const QString &key = QString()) const;
        QList<idNameImg> imageList(int index, const QString &key = QString()) const;
        int imageCount(int index, const QString &key = QString()) const;
        idNameImg imageAt(int index, int position, const QString &key = QString()) const;
        QStringList authors(int index, const QString &key = QString()) const;
        QString authorAt(int index, int position, const QString &key = QString()) const;
        QList<QImage> iconImages(int index, int type = FT_ICON, const QString &key = QString()) const;
        sfieldIcon iconField(int index, const QString &key = QString()) const;
        sfieldTime timeField(int index, const QString &key = QString()) const;
        sfieldFormula formulaField(int index, bool *hasNode = nullptr, const QString &key = QString()) const;
        QString formulaResultText(int index, const QString &key = QString()) const;
        QString formulaScript(int index, const QString &key = QString()) const;
        sfieldLocation locationField(int index, const QString &key = QString()) const;

        // Typed setters
        void setNumberValue(int index, double v, const QString &key = QString());
        void setIntValue(int index, int v, int type, const QString &key = QString());
        void setDateValue(int index, int v, const QString &key = QString()) { setIntValue(index, v, FT_DATE, key); }
        void setRatingValue(int index, int v, const QString &key = QString()) { setIntValue(index, v, FT_RATING, key); }
        void setTimeValue(int index, int v, const QString &key = QString()) { setIntValue(index, v, FT_TIME, key); }
        void setStringValue(int index, const QString &v, int type, const QString &key = QString());
        void setCategoryValue(int index, const QString &v, const QString &key = QString())
        {
            setStringValue(index, v, FT_CATEGORY, key);
        }
        void setFixedCategoryValue(int index, const QString &v, const QString &key = QString())
        {
            setStringValue(index, v, FT_FIXEDCATEGORY, key);
        }
        void setSearchText(int index, const QString &text, int type, const QString &key = QString());
        void setSearchTextFolded(int index, const QString &text, int type, const QString &key = QString());
        void setTags(int index, const QList<int> &ids, const QString &key = QString());
        void setTagAt(int index, int position, int id, const QString &key = QString());
        void clearTags(int index, const QString &key = QString());
        void addTag(int index, int id, const QString &key = QString());
        void setAuthors(int index, const QStringList &names, const QString &key = QString());
        void appendAuthor(int index, const QString &name, const QString &key = QString());
        void setImageList(int index, const QList<idNameImg> &list, const QString &key = QString());
        void clearImageList(int index, const QString &key = QString());
        void setImageAt(int index, int position, const idNameImg &img, const QString &key = QString());
        void appendImage(int index, const idNameImg &img, const QString &key = QString());
        void setIconField(int index, sfieldIcon icon, const QString &key = QString());
        void setIconUid(int index, qint64 uid, const QString &key = QString());
        void setIconUidValue(int index, qint64 uid, const QString &key = QString()) { setIconUid(index, uid, key); }
        void setFormulaField(int index, sfieldFormula formula, const QString &key = QString());
        void setFormulaScript(int index, const QString &script, const QString &key = QString());
        void setLocation(int index, double latitude, double longitude, const QString &key = QString());
        void setLocationPoint(int index, sfieldLocation point, const QString &key = QString());
        void setLocationValue(int index, sfieldLocation point, const QString &key = QString());

        // The text of a value as the views group and sort by it; "NO_VALUE" when there is none.
        // `doc` supplies the date format (the default one when null).
        QString fieldValueText(int index, const CDataFile *doc, bool fallBackToFirst = false) const;

    private:
        // findField past its first slot: the rest from `start` on, then from 0.
        sfielddata *findFieldAround(int start, int type, const QString &key) const;
        // A write that may change what its formulas compute: the views are told (the mark) and
        // the formulas are due again.
        void noteInputChange()
        {
            formulasOutdated = true;
            s_inputWrites.fetch_add(1, std::memory_order_relaxed);
            ItemChangeMark::advance();
        }
        static inline std::atomic<quint64> s_inputWrites{1};

    public:
        // Moves with every record made and every write that makes a record's formulas due, in
        // any collection of this process: while it stands still, no record became outdated.
        static quint64 inputWriteMark() { return s_inputWrites.load(std::memory_order_relaxed); }
        // Its formulas are due although none of its values changed (a default script changed).
        void markFormulasOutdated() { noteInputChange(); }
    };

    // ---- Structure ---------------------------------------------------------------

    // One field definition. The integer slots [5] to [21] are also reachable by number
    // through intSlot(), in the order the file stores them.
    struct sheaderdata
    {
        int type = -1;         // [0] FIELD_TYPE
        QString caption;       // [1] shown to the user
        QString label;         // [2] entry text of a preset field
        QString key;           // [3] unique in the document; record nodes carry it
        QStringList values;    // [4] predefined values (choices, tag names, default formula)
        int gridPosition = 100; // [5] column of the field in the grid, counted from 1
        int auxCode = 0;       // [6]
        int page = 0;          // [7] entry-form page, counted from 1; 0 = none
        int titlePos = 0;      // [8] caption cell on the page: row << 8 | column
        int editPos = 0;       // [9] editor cell
        int pos10 = 0;         // [10]
        int pos11 = 0;         // [11]
        int titleSize = 0;     // [12] caption size: height << 8 | width
        int editSize = 0;      // [13] editor size
        int size14 = 0;        // [14]
        int size15 = 0;        // [15]
        int gridWidth = 80;    // [16] grid column width, pixels
        int listKind = 0;      // [17] 1 = a grid column
        int previewOrder = 100; // [18] default preview layout: order
        int previewArea = 0;   // [19] area
        int previewStyle = 0;  // [20] style (bit 0 hides the caption)
        int flags = 0;         // [21] see the FLAG_ bits
        QString extraText;     // [22]
        qint8 align = 0;       // [23] grid alignment: 0 left, 1 centre, 2 right
        quint8 inSelection = 0;     // run time: takes part in the category selection
        QStringList selectedValues; // run time: values chosen in the category selection
        QMap<QString, QString> props;

        static constexpr int FLAG_CURRENCY = 0x1;
        static constexpr int FLAG_FORMULA_AS_TEXT = 0x2;
        static constexpr int FIRST_INT_SLOT = 5;
        static constexpr int LAST_INT_SLOT = 21;

        // The integer slot [5]..[21]; null for any other number.
        int *intSlot(int slot);
        const int *intSlot(int slot) const;
    };

    // One page of the entry form.
    struct sForm
    {
        QString name;
        QIcon icon;
    };

    struct sDateFormat
    {
        int currencyPosition = 0; // 0 none, 1 before the number, 2 after it
        QString currencySymbol;
        int numberMode = 0;       // 0 general with 6 significant digits, 1 fixed with two decimals
        QString dateFormat = QStringLiteral("MM/dd/yyyy");
    };

    // One grid column, derived from a field definition by updateDocumentState.
    struct sFieldSummary
    {
        QString caption;
        QString key;
        QString label;
        QStringList values;
        int headerIndex = -1;
        int width = 0;
        int type = -1;
        int listKind = 0;
        int gridPosition = 0;
        int previousGridPosition = 0; // the last non-zero grid position before the current one

        // A non-zero former position moves to previousGridPosition.
        void setGridPosition(int position);
    };

    // ---- Filter and search conditions --------------------------------------------

    // One condition, or a group of conditions when it has members.
    struct sFormulaElement
    {
        int logic = 0;         // joins the conditions before it: 1 OR, 2 OR NOT, 3 AND, 4 AND NOT
        int op = 0;            // FILTERS_OP
        int fieldIndex = 0;    // into docHeader
        QString value;         // as entered
        QString foldedValue;   // folded copy for diacritic-insensitive search
        bool caseSensitive = false;
        QStringList extraTexts; // carried along; neither evaluated nor stored
        QVector<sFormulaElement> subConditions;
        bool result = false;   // outcome of the last evaluation

        // Sets foldedValue to `text` folded; `value` is left alone.
        void setValue(const QString &text);
    };

    struct sFilter
    {
        QVector<sFormulaElement> conditions;
        QString name;
    };

    // ---- Preview layouts -----------------------------------------------------------

    // One field placed on the item page.
    struct layoutItem
    {
        int area = 0;          // 0 Center, 1 Right, 2 Bottom, 3 Left, 4 Header, 5 Header R
        QString key;
        QColor titleColor;
        QColor valueColor;
        int number = 0;
        QFont titleFont;
        QFont valueFont;
        bool titleVisible = false;
        bool valueVisible = false;
        QString namePosition;  // "above", "below" or "none"
        QString alignment;     // "none", "left", "right" or "center"
        QString imageNamePosition; // "hide" or "bottom"
    };

    struct layoutType
    {
        QString name;          // "Default" in any case is the default layout
        QList<layoutItem> fields;
        QString templateName;  // "default" = the built-in page
    };

    // ---- Document data -----------------------------------------------------------

    struct sdocdata
    {
        int accessMode = 0;    // 1 when a password protects the collection
        QString password;      // scrambled form
        QString cfuid;
        QString docName;
        int docType = 0;
        QImage picture;
        QList<sheaderdata> docHeader;
        QList<slinedata *> records;       // owned
        slinedata *templateRecord = nullptr; // owned; default values of new items; null when light
        QList<sForm> forms;
        QList<sFilter> filters;
        int rowHeight = 0;
        QString curTempl;
        int sortState = 0;     // column in the low 16 bits, 0x10000 = descending
        static constexpr int SORT_COLUMN_MASK = 0xFFFF;
        static constexpr int SORT_DESCENDING = 0x10000;
        int viewAction = 0;
        sDateFormat dateFormat;
        QString statVersion;
        QStringList statSettings;
        QStringList cardSettings;
        QList<QByteArray> cardTemplates;
        QMap<QString, QString> props;
        QStringList layouts;
        quint32 currentLayout = 0;
        int nextItemId = 0;    // never stored
        QString fileName;      // base name of the document file
        bool categorySelectionOn = false; // never stored
        quint8 thumbSize = 1;  // grid icon width is thumbSize * 80 - 2 pixels
        quint8 previewQuality = 2; // 1..3
        int titleField = 0;
        QSize imageSize;       // invalid until loaded or set

        // The key of the definition at `index`; "" outside docHeader.
        QString headerKey(int index) const;
        void debugDump() const;
    };

    // ---- Construction and lifecycle ------------------------------------------------

    // A light instance has neither store, settings nor template record; it only reads
    // a file's head.
    CDataFile(CStorage *storage, CAppSettings *settings, bool light = false);
    // Frees every record, node and the template record it owns.
    ~CDataFile();
    CDataFile(const CDataFile &) = delete;
    CDataFile &operator=(const CDataFile &) = delete;

    // Empties the document: the collection it held is closed, and its scripts' processes
    // (its formulas' and its statistics', scriptOrigin()) end with it.
    void clear();
    bool isEmpty() const;
    bool hasNoRecords() const { return doc.records.isEmpty(); }
    bool isOldVersion() const { return oldVersion; }

    QString currentFileName() const { return m_currentFileName; }
    void setCurrentFileName(const QString &name) { m_currentFileName = name; }
    QString currentFolder() const { return m_currentFolder; }
    void setCurrentFolder(const QString &folder) { m_currentFolder = folder; }

    // ---- Records of the document -----------------------------------------------------

    // One node per field definition; gives the record the next item id.
    void initRecordFields(slinedata *record);
    // Frees every node of the record, each by its own type, and leaves it with no slots.
    void deleteRecordFields(slinedata *record);
    // Fills a new, empty record: Image List fields get the image files, other fields the
    // template record's values.
    void createRecordFromImage(slinedata *record, const QStringList &imagePaths);
    // Writes a String or Text value together with its search copy, folded when the document's
    // "Ignore diaeresis" is set: search reads the copy, so a value written without it would be
    // found by its old text and missed by its new one.
    void setStringWithSearchCopy(slinedata *record, int index, const QString &text, int type,
                                 const QString &key = QString()) const;
    // The pictures of records being copied, stored together: copyRecordValues given one only
    // queues each picture's copy (CStorage::queueImageCopy), and finishPictureCopies puts all of
    // them on the disk at once (one sync for many) and into their records.
    struct PictureCopies
    {
        struct Field
        {
            slinedata *record = nullptr;
            int index = -1;
            QVector<QPair<int, QString>> pictures; // ticket, name
        };
        QVector<Field> fields;
        int failed = 0;   // pictures left out of their copies, since they could not be stored
        QString failure;  // why the first of them could not
        std::function<void()> turn; // called while the pictures are synced: the window may answer
    };
    // Copies every value; images are stored again as new image files (each item has files of
    // its own). Answers the number of pictures that could not be stored and are left out of the
    // copy (`failure`, when given, says why the first could not). With `pictures`, the pictures
    // are queued there instead, for finishPictureCopies, and 0 is answered.
    int copyRecordValues(const slinedata *source, slinedata *target, CProgressDialog *progress,
                         PictureCopies *pictures = nullptr, QString *failure = nullptr);
    // Stores the queued pictures and gives each copy its own; those that could not be stored
    // are left out, counted in `pictures`. Answers how many were left out this time.
    int finishPictureCopies(PictureCopies *pictures);
    // Frees the records at `positions` (any order; repeats and positions outside the list are
    // ignored) in one pass over the list; the others keep their order. Item ids looked up
    // afterwards name the new positions. With a progress window the freeing moves its bar and
    // lets events through at its turns; the document lists only the kept records by then.
    void removeRecords(const QList<int> &positions, CProgressDialog *progress = nullptr);

    // ---- Lookups -------------------------------------------------------------------
    // Answered from indexes that updateDocumentState rebuilds; a lookup that finds the
    // index out of date rebuilds it first.

    int headerIndexByKey(const QString &key) const;
    int headerIndexByType(int type) const;
    int recordIndexById(int id) const;

    // ---- Derived state -------------------------------------------------------------

    // Rebuilds the lookup indexes, icon16 and fieldSummaries.
    void updateDocumentState();

    // ---- Image files ---------------------------------------------------------------

    // Image files of the document's image folder that no record references.
    QStringList unusedImageFiles() const;
    static void removeFiles(const QStringList &paths);

    // ---- Filters and search (CDataFile_filter.cpp) -----------------------------------
    // Conditions are declared above; their evaluation belongs here.

    // Comparison codes of a condition, in the order of the filter editor's list.
    enum FILTERS_OP {
        FO_EQUAL = 1,
        FO_NOT_EQUAL = 2,
        FO_CONTAINS = 3,
        FO_NOT_CONTAINS = 4,
        FO_GREATER = 5,
        FO_GREATER_EQUAL = 6,
        FO_LESS = 7,
        FO_LESS_EQUAL = 8,
        FO_STARTS_WITH = 9,
        FO_ENDS_WITH = 10
    };
    // Join codes of sFormulaElement::logic; INVERT is honoured only on a filter's first condition.
    enum FILTER_LOGIC { FL_OR = 1, FL_OR_NOT = 2, FL_AND = 3, FL_AND_NOT = 4, FL_INVERT = 6 };

    // The filter editor's texts of the comparison codes (code = position + 1) and of the join codes.
    static QStringList filterOpTexts();
    static QStringList filterLogicTexts();

    // Types compared as numbers by the ordering and equality codes; all others compare as text.
    static bool isNumericFilterType(int type);

    // The category and tag selection, then the current filter (filterId). A null record passes.
    bool passesCategorySelection(slinedata *record);
    // The verdict of a filter's top-level conditions: AND binds before OR; members of a group
    // combine strictly left to right. Writes `result` of every condition. Null or empty passes.
    bool matchesFilter(slinedata *record, QVector<sFormulaElement> *conditions) const;
    // One plain condition; its members are ignored. False for null arguments and a field index
    // outside the record.
    bool matchesCondition(const sFormulaElement *condition, slinedata *record) const;
    // Both "Ignore diaeresis" and "searchedString" are set: text comparisons use folded texts.
    bool searchFoldingApplies() const;

    // ---- Formulas (CDataFile_formula.cpp) ------------------------------------------
    // Formula fields, whole-field formulas and the statistics' scripts all run in the
    // document's formula engine (CFormulaEngine.h), which holds the script engine, the time limit
    // that stops endless scripts, and the switches of its faster paths.

    // Evaluates `script` for `ld` with "item_id" = id and "db_total" = size. The number, or
    // 0 when a String value that is not a C-locale number made the result text (the text
    // then goes to stringResultValue when given). isError: the numeric result is NaN, or
    // the script was stopped. With textIfNotConvertible false such String values are read
    // with parseLocaleNumber instead, and the result stays a number.
    double calcFormula(slinedata *ld, QString &script, int size, bool &isError, int id,
                       bool textIfNotConvertible, QString *stringResultValue);
    // Recalculates the Formula value in field idx of ld and stores it there.
    void calcFormula(slinedata *ld, int idx, int id);
    // Recalculates every Formula field of ld, in structure order.
    void calcFormula(slinedata *ld, int id);
    // Writes the result of `formula` for each record into the Number, Integer or Rating
    // field with key nameField; "item_id" is the record's position. Records whose result
    // is text or an error keep their value. Returns how many records kept theirs because the
    // script was stopped (it ran too long, or its process ended under it). `afterBatch` (when
    // set) runs after each batch of records with how many are computed of how many; false from
    // it ends the run with no record changed, and the result is then -1. The values are
    // written once all are computed; *changed (when given) receives how many records now hold
    // a value they did not hold before.
    int calcFormulaField(const QString &formula, const QString &nameField,
                         const std::function<bool(int done, int total)> &afterBatch = {}, int *changed = nullptr);
    // The first form of calcFormula for each record at `positions` (document positions, each
    // passed as its id), in order, evaluated together; with stopAtError the records after the
    // first whose isError is set are not evaluated. Returns the sum of the numbers, the texts
    // joined without separator, and isError of the last record evaluated. `stopped` (when
    // given) tells whether a record's script was not run to its end: the sum is then no result.
    double calcFormulaSum(const QVector<int> &positions, const QString &script, int size, bool textIfNotConvertible,
                          bool stopAtError, bool &isError, QString *texts, bool *stopped = nullptr);
    // Recalculates every record's formulas, each with its position as "item_id", as one
    // pass: endless scripts stop the whole of it after a few, not each record anew.
    void calcAllFormulas();
    // Recalculates, as one pass, the formulas of every record written since they were last
    // computed (slinedata::formulasOutdated), each with its position: after a command changed
    // values, before the views show them or the file is written. A Formula value without any
    // script keeps what it holds, as after a load. Does nothing while no record was written.
    void recalcOutdatedFormulas();
    // Every record's formulas are due at the next refill of the views or save: a Formula
    // field's default script changed, which the records without a script of their own run.
    void markFormulasOutdated();

    // A number read from a text written in the system locale or with common separators
    // ("1,234.5", "1.234,5", "Price: 12 EUR"); 0 when none is found.
    static double parseLocaleNumber(const QString &text);
    static double parseLocaleNumber(const QString &text, const QLocale &locale);

    // The engine, made on first use (a document that only reads heads never needs one). Its
    // scripts run in a script process of its own (CFormulaEngine::evaluateInEngine).
    CFormulaEngine &formulaEngine();
    // The origin of the collection's scripts, its formulas and its statistics (CScriptOrigin):
    // their script processes serve this collection only and end when it is closed (clear(), which
    // every read of another collection begins with) or the document goes.
    CScriptOrigin &scriptOrigin();

    // ---- Display text (CDataFile_text.cpp) -------------------------------------------
    // Texts of values for the views, reports and exports.

    // The text of field `index` of `record`: the display form (with the document's currency
    // when `withCurrency` and the field is a currency field), or the search form that
    // conditions compare with. The search form of String and Text fields re-folds the
    // record's search copy in place when folding applies. Plain text, never HTML.
    QString fieldText(slinedata *record, int index, bool withCurrency, bool forSearch) const;
    // Where a String, Text or Category value stands, so that it can be read without a copy:
    // with `searchFolded`, a String's or Text's folded search copy (one stored unfolded is
    // folded from now on); a Category's value either way. Null for other kinds and no node.
    static const QString *storedText(const sfielddata *node, int type, bool searchFolded);
    // Whether `made`, a display text (with currency) that fieldText made for this field of this
    // record earlier, is still what it makes now. Tags, authors, formula results and locations
    // are compared as they stand, without making the text again; the other kinds are made and
    // compared. Only for a text fieldText made: a number is checked by reading it back.
    bool fieldTextStill(slinedata *record, int index, const QString &made) const;

    // A number as the views, cards, reports and the entry form show it: the value taken to
    // fifteen significant digits (the most a double holds for every decimal, so that the hair
    // by which sums and imports miss a typed value does not show), in the shortest text that
    // reads back as that, written out in full: 1234567.89, 1000000, 0.000015. A whole number
    // below 2^53, which the double holds exactly, keeps every digit (9007199254740991). Only
    // beyond 10^21 or below 10^-6 does an exponent appear. "." is the decimal point.
    static QString numberText(double value);

    // `text` (HTML built by the caller) with every case-insensitive hit of the plain word
    // `selWord` wrapped in a span with that background, then BBCode converted. Hits inside
    // link, image and line-break tags and inside character entities are left alone. With
    // folding on, hits are found in `textNoModified`, the folded copy of `text` of the same
    // length.
    static QString addSelectBackground(CDataFile *df, QString text, QString textNoModified, QString selWord,
                                       QString hexFormatColor);

    // ---- Preview layouts (CDataFile_layouts.cpp) -------------------------------------
    // Conversions between doc.layouts and decodedLayouts.
    // The text form and its free functions are in PreviewLayouts.h.

    // After loading: adds the default layout when no usable one exists, brings every line
    // up to date and rebuilds decodedLayouts.
    void loadLayouts();
    // Replaces every layout line by the single default layout (older entry form; run
    // decodeLayouts next).
    void buildDefaultLayout();
    // Converts older entries, replaces field indexes by keys and, when the field set
    // changed or `force` is set, adds and removes entries to match the structure.
    void decodeLayouts(bool force);
    // Rebuilds decodedLayouts from the lines. A damaged line or entry is skipped on its
    // own; when no usable "Default" layout remains, the default layout is put in place of
    // the damaged one (or appended). False when anything damaged was skipped.
    bool updateDecodedLayouts();

    // ---- Collection files (CDataFile_io.cpp, CDataFile_streams.cpp) -----------------
    // Reading and writing ".znt" files. A file's head alone: readDocumentHeader
    // (CDocHeadInfo.h). Constants of the layout: ZntFormat.h.

    // Results of load. A damaged file (cut short, corrupt, impossible counts) leaves the
    // document exactly as it was, as do a foreign and a newer file.
    static constexpr int LOAD_OK = 0;
    static constexpr int LOAD_BAD_MAGIC = -1;
    static constexpr int LOAD_DAMAGED = -2;
    static constexpr int LOAD_TOO_NEW = -1000;
    static constexpr int FILE_VERSION = 535;
    // From this many records on, a load reads them on several threads.
    static int parallelReadMinRecords;

    // Writes the whole document; head-only stores no records (the template record still).
    // Field definitions receive "SUBVERSION", "PREVIEW_QUALITY" and "TITLE_FIELD_NAME" in
    // their properties first. Unless keepThumbnails, stale thumbnail files are removed.
    // True when the stream took everything; the caller still checks its device. Where filePath
    // is a symbolic link the caller has resolved once (`linkedFile`), the image folder is taken
    // beside that file, so that a link changed meanwhile leads nothing elsewhere. With a
    // progress window the records' writing moves its bar and lets events through at its turns
    // (setValueTurning): the caller keeps every command off the document meanwhile.
    bool save(QDataStream &stream, const QString &folder, const QString &filePath, bool headOnly = false,
              bool keepThumbnails = false, const QString &linkedFile = QString(),
              CProgressDialog *progress = nullptr);
    // Reads a collection into this document (a light instance reads the head only). The
    // stream is read completely into a fresh document first; this one is replaced only on
    // success, so every failure leaves it untouched.
    int load(QDataStream &stream, const QString &folder, const QString &filePath, CProgressDialog *progress = nullptr);
    // Deletes the thumbnail cache files whose image no record references, and every one
    // whose name begins with "it".
    void removeUnusedThumbnails();
    // The picture ids the records and the template record name.
    QSet<int> namedImageIds() const;

    // One record: head (change time, uid), then one value per field definition.
    void writeRecord(QDataStream &stream, const slinedata *record) const;
    void writeRecord(CZntWriter &writer, const slinedata *record) const;
    // Reads into a record whose nodes were just built by initRecordFields, then loads its
    // thumbnails (thumbnailId) and evaluates its formulas (position). False when the stream
    // ended or was damaged; the record then holds what was read.
    bool readRecord(QDataStream &stream, slinedata *record, int version, int position, int thumbnailId);
    void writeFilters(QDataStream &stream) const;
    // Appends the stream's saved filters to doc.filters; nothing on failure.
    bool readFilters(QDataStream &stream);

    // The k-th Icon field of the record shows the images of its k-th Image List field.
    void loadRecordThumbnails(slinedata *record, int thumbnailId);
    // The same with the places of the record's Icon and Image List nodes known.
    void loadRecordThumbnails(slinedata *record, int thumbnailId, const int *icons, int iconCount, const int *lists,
                              int listCount);
    // Evaluates the formulas of a record just read (calcFormula with its position); a
    // Formula value with neither its own script nor a default one keeps its stored value.
    void calcFormulasAfterRead(slinedata *record, int position);
    // Records whose formulas the last load left as the file held them (its Cancel).
    int formulasLeftAtLoad = 0;

    // Progress value (10..98) after record `index` (from 0) of `count` during a load.
    static int loadProgressValue(int index, int count);
    // The part of the thumbnail cache folder's name that comes from the collection id:
    // the id itself when it is only ASCII letters, digits, "-" and "_", else a digest of it,
    // so a file can never steer the folder (or the deletions in it) elsewhere.
    static QString cacheFolderId(const QString &cfuid);
    // A fresh collection id: 64 random bits as lower-case hexadecimal. Backup restore finds a
    // collection by its id, so two collections made in the same second must not share one,
    // as they did with a generator reseeded from the clock.
    static QString newCollectionId();
    // Per-user data folder + "/OrvaneZT/" + cacheFolderId(cfuid) + fileName + ".cch/".
    QString thumbnailCacheFolder() const;
    // The image folder of the collection file documentPath, without a trailing "/": beside
    // the file, named by its base name. Where documentPath is a symbolic link, beside the file
    // the link points to and named after it, as a save writes the file there.
    static QString imageFolderOf(const QString &documentPath);
    // The number of the save that wrote the document (0 for a file saved before saves were
    // counted), kept among its properties. A save cut off may leave two copies beside the
    // name, and the file times need not tell which is newer: their numbers do.
    qint64 saveNumber() const;
    // Counts one save more, before the document is written.
    void countSave();

    // ---- Password (CDataFile_password.cpp) -------------------------------------------
    // doc.password holds the scrambled form.

    // Protects the collection with `text` (kept scrambled under itself), or removes the
    // protection when `text` is empty. Nothing happens while the document is empty.
    void setPassword(const QString &text);
    // With `stored` empty: checks `entered` against the open collection (always true when
    // it is not protected). Otherwise checks `entered` against `stored`, a scrambled
    // password read from a file's head. An empty `entered` never matches a password.
    bool checkPassword(const QString &entered, const QString &stored = QString()) const;

    // ---- Backups (CDataFile_backup.cpp) ------------------------------------------------
    // A backup is a folder whose name ends in ".znt" and a digit, holding a copy of the image
    // folder and of the document file as last saved. Automatic ones are the settings' backup
    // folder + fileName + ".znt" + n (n = 0 newest .. backupsKept - 1); manual ones are
    // F/N_T.znt0 with T the UTC seconds in lower-case hexadecimal, the copies named N_T.
    // Every backup is built in a hidden folder beside its final place and its document file
    // is read back before anything older is touched; a failure leaves every earlier backup
    // (and, for a restore, the live collection) as it was.

    // No backups kept, an empty document, no records, or a backup folder of this collection
    // already dated today (local time): false. Gives the backup folder setting its "/".
    bool isAutoBackupDue();
    // Makes the newest automatic backup and shifts the older ones up; false after a message.
    // While the picture folder is missing and items name pictures, none is made (a message
    // says so, the result is true): a backup without the pictures would push out the ones
    // that hold them. A copy the user stopped is said and answers true. Its progress window
    // stands over parent's window.
    bool autoBackup(QWidget *parent = nullptr);
    // How many items name pictures while the picture folder is missing (or its name is taken
    // by a file); 0 when it is there or no item names a picture (a backup then holds
    // everything the collection has).
    int itemsMissingPictures() const;
    // The picture folder's name is taken by an entry that is no folder (a regular file).
    bool picturesFolderTaken() const;
    // The same for the collection file documentPath, read as opening it would.
    static int itemsMissingPicturesOf(const QString &documentPath, CAppSettings *settings);
    // The open collection's picture folder, without the trailing "/".
    QString picturesFolder() const;
    // "The picture folder of this collection is missing:" (or "... is taken by a file:"), the
    // folder and how many items name pictures, on lines of their own; for a folder taken by a
    // file, what the user can do.
    static QString missingPicturesText(const QString &folder, int items);
    // Manual backup of the open collection into folder. False when nothing was backed up: no
    // folder given (nothing said), or a failure the user has been told of.
    bool backupNow(const QString &folder, QWidget *parent = nullptr);
    // Manual backup of the collection file documentPath (and its image folder) into folder.
    // False when no backup was made (the reason has been shown). `made`, when given, is told
    // the backup's folder and its copy of the pictures, and `begun` when it was begun
    // (milliseconds since 1970).
    bool backupToFolder(const QString &documentPath, const QString &folder, QWidget *parent = nullptr,
                        QString *made = nullptr, QString *madeImages = nullptr, qint64 *begun = nullptr);

    // A whole copy of a collection (its file and its picture folder) put in the place of the
    // collection file `file` and its picture folder, as a restore puts a backup in place: the
    // copy is made in a hidden work folder beside them, locked while this object lives, and
    // swapped in by renames under a sealed journal written before each phase, so that the next
    // open of that collection (finishInterruptedRestores) finishes or undoes a swap a killed
    // program left, and says what it did. Until swap() is called, the work folder goes with
    // this object, unless leaveAsKilled() was called (a test's stop).
    //
    // It checks what the restore checks: nothing is put in place through a link that another user
    // made (see CheckedFileWriter), nor over a picture folder that other collection files share.
    // What the collection's picture folder holds besides its pictures is kept in the copy's (a
    // Save as makes no backup: only its pictures go). The copy shows the group and others no
    // more than the collection it replaces did. What is replaced is recorded at swap(), as it
    // stands then: the caller may make the picture folder between begin() and swap().
    class CopySwap
    {
    public:
        // What the copy is: the journal keeps it for what the next open says.
        enum Kind { SaveAs, CloudCopy };
        enum Result { Swapped, Undone, Kept, Stopped };

        // `from` names the copy for the user: the collection it was saved from, the cloud copy.
        CopySwap(Kind kind, const QString &file, const QString &from, CAppSettings *settings);
        ~CopySwap();
        CopySwap(const CopySwap &) = delete;
        CopySwap &operator=(const CopySwap &) = delete;

        // Ends what earlier swaps and restores of the collection left, then makes the locked work
        // folder and its first journal. False with the reason when it cannot, or may not: another
        // user's link on the way to the collection file, other collection files sharing its
        // picture folder (named); nothing has been made or moved then.
        bool begin(QString *reason);
        QString workFolder() const;
        // Where the copy's picture folder and file are to be made; the file's name is fixed.
        QString stagedImages() const;
        QString stagedFile() const;
        // A backup of the collection replaced, made before the swap: what its copy of the
        // replaced pictures does not hold (as a restore's) is kept in the copy's picture folder.
        void keepReplacedIn(const QString &backup, const QString &backupImages, qint64 begun);
        // The swap, once the copy is whole: checks again what begin() checked, records what it
        // replaces and narrows the copy's modes to it (see above), then puts it in place.
        // Swapped: the copy is in place and the work folder gone (a message names the entries of
        // the replaced pictures kept in the copy's folder). Undone: the collection is as it was,
        // `reason` says why. Kept: neither could be done, and a message named the folder, what it
        // holds and how to use it. Stopped: a test's stop.
        Result swap(QString *reason);
        void leaveAsKilled();

    private:
        struct Work;
        std::unique_ptr<Work> m_work;
    };

    // Whether the collection file reads whole, as opening it would (nothing is kept of it but,
    // when asked for, its save number).
    static bool fileLoadsWhole(const QString &path, CAppSettings *settings, qint64 *saveNumber = nullptr);
    // The other collection files beside documentPath whose image folder is the same one
    // (their names share the part before the first "."), by file name, sorted.
    static QStringList collectionsSharingImages(const QString &documentPath);

    // When other collection files share documentPath's image folder: says so in a message
    // naming them (the command that deletes or replaces pictures is not run) and true.
    static bool refuseSharedImages(const QString &documentPath, CAppSettings *settings, QWidget *parent);
    // The text that names the collections sharing the image folder; empty when none does.
    static QString sharedImagesText(const QString &documentPath);
    // The open collection's file: the one last read or saved.
    QString openDocumentPath() const;

    static constexpr int RESTORE_OK = 0;
    static constexpr int RESTORE_AMBIGUOUS = 1; // several known copies, none of them open
    static constexpr int RESTORE_FAILED = -1;   // nothing restored
    // Restores the backup whose document file is path over the known collection with the
    // same collection id, or into a folder the user chooses when none is known. The backup
    // must read whole, as opening it would, before anything is copied; the copies are made
    // beside the live collection and swapped in only when all of them succeeded, and the known
    // collection it replaces is first kept as a manual backup in the settings' backup folder
    // (its file and everything its folder holds); nothing is swapped until that backup is whole
    // in its place. What that backup does not hold of the replaced picture folder at the swap
    // (folders, links, files larger than a picture, hidden entries, and what another program
    // wrote there since the backup was begun) stays in the restored one, and a message names
    // it. A failure says so in a message naming the collection left as it was (the backup,
    // restoring into a chosen folder) and why; a cancelled folder choice is silent.
    // The copy's progress window stands over parent's window.
    int restoreBackup(const QString &path, QWidget *parent = nullptr);

    // Finishes the restores of collectionFile (the file a collection name stands for, see
    // CheckedFileWriter::linkedFile) that a killed program left part way in folder: each left a
    // hidden work folder there with a journal of how far it got and a manifest of what it
    // staged and moved aside. One cut off while it still copied is cleared away; one cut off
    // while it swapped the collection in is completed, or, where that fails, undone, so that
    // the collection file and its image folder belong together again. Once the file has gone
    // in, only the work folder is cleared away; where it cannot be told whether it went in (the
    // file was changed since), nothing is moved and a message names the folder, as it does
    // where the replaced pictures cannot be put back. A restore found in its swap is said: a
    // message names the backup restored, the backup keeping the collection it replaced and
    // what of the replaced pictures was moved into the restored folder (or renamed there); one
    // undone names the collection left as it was and why. A journal is obeyed only in its
    // latest state: one from before the swap, found after the swap began, moves nothing and a
    // message names the folder. A journal that does not show that it was written in its folder
    // for what the folder holds, and that is not sealed with this user's key (DataProtection),
    // is obeyed for no collection: nothing is moved, and one message names every such folder;
    // where the key is gone, new or readable by others since, the message says instead that the
    // restore can no longer be confirmed, where the collection's pictures are and what the user
    // can do. Another collection's restores, and folders a restore still holds, are left alone;
    // an empty work folder is removed.
    // Opening a collection and every restore call it for the collection's folder.
    static void finishInterruptedRestores(const QString &folder, CAppSettings *settings,
                                          const QString &collectionFile);

    // The steps of a restore that a test may stop as if the program were killed there, when
    // the hook answers true (the file's own steps are the save's, see CheckedFileWriter). The last
    // one comes after the file went in, before the work folder is cleared away.
    enum RestoreStep { RestoreSwapBegins, RestoreImagesAside, RestoreImagesIn, RestoreClearing };
    using RestoreStepHook = bool (*)(RestoreStep step);
    static RestoreStepHook restoreStepHook;

    // Removes from folder the hidden work folders of backups that never finished (a program
    // killed while it made them): only folders named as this program names them, its user's,
    // and none that a backup still holds locked, in this process or another.
    static void removeBackupLeftovers(const QString &folder);

    // The step that copies an image folder into a backup or a restore; a test may put in
    // one that fails part way. Same contract as copyFolderTree.
    using FolderCopyStep = bool (*)(const QString &source, const QString &destination, CAppSettings *settings,
                                    QWidget *parent, CopyFailure *failure);
    static FolderCopyStep backupFolderCopy;
    // The step that moves an entry to a free name during a restore's swap (never over an
    // existing entry); a test may put in one that fails at a chosen move.
    using RenameStep = bool (*)(const QString &from, const QString &to);
    static RenameStep backupRename;

    // ---- Members -------------------------------------------------------------------

    bool headerFlag = false;
    QList<layoutType> decodedLayouts;
    sdocdata doc;

    QImage icon16;
    QString documentFolder;
    ModifiedFlag modified;
    // A field's default formula changed: the entry form's write-back then recalculates every
    // record, not only the edited one. Set by the formula editor and the controller, cleared
    // by the form's filling.
    bool recalcAllFormulas = false;
    sFilter searchFilter;
    int filterId = 0;      // 0 none, 1 the search filter, 2 + n saved filter n
    int lastFilterId = 0;
    QVector<sFieldSummary> fieldSummaries;

    QImage noImage;
    CStorage *storage = nullptr;   // not owned
    CAppSettings *settings = nullptr; // not owned
    bool saveDue = false;
    bool oldVersion = false;
    bool light = false;

private:
    // matchesCondition with the folding of text comparisons given (searchFoldingApplies, read
    // once for all the conditions of a record rather than by each one).
    bool conditionHolds(const sFormulaElement *condition, slinedata *record, bool folding) const;
    void rebuildLookupIndexes() const;
    bool lookupIndexesStale() const;
    void freeRecords();

    QString m_currentFileName;
    QString m_currentFolder;

    // Lookup indexes: first position of each item id and of each field key. Rebuilt by
    // updateDocumentState, and lazily when the lists they cover have changed length.
    mutable QHash<int, int> m_recordIndexOfId;
    mutable QHash<QString, int> m_headerIndexOfKey;
    mutable int m_indexedRecordCount = -1;
    mutable int m_indexedHeaderCount = -1;

    std::unique_ptr<CFormulaEngine> m_formulaEngine;
    // After the engine: it goes first, with its runners' processes.
    std::unique_ptr<CScriptOrigin> m_scriptOrigin;
};

// The name of a field type code; "-" for 5, 12 and every unknown code.
QString fieldTypeName(int code);

// A possibly partial date (0 month or day allowed) in the order of a date format
// such as "dd/MM/yyyy"; a format without exactly three "/" parts reads "YYYY/MM/DD".
QString formatDateText(int year, int month, int day, const QString &format);
// The same with the format read beforehand by dateFormatParts, for many dates in a row.
QStringList dateFormatParts(const QString &format);
QString formatDateText(int year, int month, int day, const QStringList &parts);

// Position of the first definition in `header` whose key equals `key` exactly; -1 when none.
int headerIndexByKeyInList(const QList<CDataFile::sheaderdata> &header, const QString &key);

// base itself when neither base nor base + ".znt" exists, else base + the first number
// from 1 under which neither exists (base + "1000000" when all are taken). No extension.
QString uniqueDocumentPath(const QString &base);

// The node classes declared in CDataFile: whoever reads records reads their nodes.
#include "FieldNodes.h"
