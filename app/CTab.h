/*
 * Holds the pages and controls of a command ribbon and hands them out as plain pointers. The
 * constructor creates them, so an accessor can be used as soon as the object exists, and callers
 * fill, connect or enable the control from outside. Widgets live in the Qt parent tree, page
 * layouts are held by unique_ptr, and three actions without a parent are tracked by QPointer.
 * Colour changes go through two setters, while a resize runs through refreshLayout, which ends by
 * emitting signalRepaint.
 */
#pragma once

#include "AweasomeAction.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>

// Forward declarations are enough here because these classes are used only through pointers.
// AweasomeAction is included in full instead, since the inline accessors convert a QPointer to a
// plain pointer, and that needs the complete class.
class AweasomeDoubleButtonVertical;
class AweasomeDoubleButtonVertical_PopupMenu;
class AweasomeDropDownComboBox;
class AweasomeDropDownList;
class AweasomeFastSearch;
class AweasomePopupMenuColumnar;
class AweasomePushButton;
class AweasomeBoxLayout;
class AweasomeStyledBoxLayout;
class CAppSettings;
class CAppStyle;
class CDataFile;
class EmptySpace;
class QLabel;

// The ribbon: five pages of command buttons, drop-down lists, the sort panel and the search
// box. It only builds and colours the controls; the controller connects them, fills the
// Style, Layout and Report lists and decides what is enabled or checked.
class CTab : public QWidget
{
    Q_OBJECT
public:
    // Sizes the page arrays here and the colour table in the source file. Callers count pages from
    // 1 to this value, while the arrays are indexed from 0.
    static const int kPageCount = 5;

    // The document may be null. Its settings pointer is read once, here, so a later change of that
    // pointer in the document is not noticed.
    CTab(CDataFile *document, QWidget *parent = nullptr);
    // Has to be defined in the source file: destroying the unique_ptr members needs the complete
    // layout classes, which are only declared above.
    ~CTab() override;

    double scaleValue() const { return m_scaleValue; }
    // Size of the primary screen when the ribbon was built, not updated when the screen changes;
    // invalid if there was no screen.
    QSize screenSize() const { return m_screenSize; }

    // Empties both sort lists before the controller refills them: no entries, no title,
    // 60 pixels wide.
    void resetSortDropDowns();
    // Covers the menus of the drop-down lists, both sort lists and the Details and Statistic
    // menus. Lists or menus that are null are skipped.
    void setMenusTextColor(const QColor &colour);
    // Sets the colour for normal and checked state but keeps the checked background of the
    // buttons, except that Tags takes over the one of List. It can be called again at each scheme
    // change.
    void setCommandColor(const QColor &colour);
    // The page host overhangs the ribbon by 2 pixels each way so that no frame line shows.
    void refreshLayout();

    QWidget *pageHost() const { return m_pageHost; }
    // page is 1 to 5; null outside.
    QLabel *page(int page) const;
    // Numbered like page(), from 1 to 5 with null outside. The ribbon keeps ownership, so the
    // pointer must not be deleted.
    AweasomeStyledBoxLayout *pageLayout(int page) const;

    // Page 1.
    AweasomeDoubleButtonVertical *listDoubleButton() const { return m_listDouble; }
    AweasomePushButton *listButton() const { return m_list; }
    AweasomePushButton *listArrowButton() const { return m_listArrow; }
    AweasomeDoubleButtonVertical *cardsDoubleButton() const { return m_cardsDouble; }
    AweasomePushButton *cardsButton() const { return m_cards; }
    AweasomePushButton *cardsArrowButton() const { return m_cardsArrow; }
    AweasomeDoubleButtonVertical_PopupMenu *detailsDoubleButton() const { return m_detailsDouble; }
    AweasomePushButton *detailsButton() const { return m_details; }
    // The menu comes from the Details double button. Its settings were copied to other menus
    // during construction, so changing it afterwards is no way to restyle those.
    AweasomePopupMenuColumnar *detailsMenu() const;
    AweasomePushButton *editButton() const { return m_edit; }
    AweasomeDoubleButtonVertical_PopupMenu *statisticDoubleButton() const { return m_statisticDouble; }
    AweasomePushButton *statisticButton() const { return m_statistic; }
    AweasomePopupMenuColumnar *statisticMenu() const;
    AweasomePushButton *refreshButton() const { return m_refresh; }
    AweasomePushButton *filterButton() const { return m_filter; }
    AweasomePushButton *tagsButton() const { return m_tags; }
    QWidget *sortPanel() const { return m_sortPanel; }
    AweasomeDropDownComboBox *sortDropDown() const { return m_sort; }
    AweasomeDropDownComboBox *subSortDropDown() const { return m_subSort; }
    AweasomeFastSearch *searchBox() const { return m_search; }
    // Returns a copy of the list, but the pointers in it are the ribbon's own lines on page 1.
    // Changing the copy does not add or remove a separator.
    QList<EmptySpace *> separators() const { return m_separators; }

    // Page 2.
    AweasomeDropDownList *saveAsDropDown() const { return m_saveAs; }
    AweasomeDropDownList *reportDropDown() const { return m_report; }
    AweasomePushButton *printButton() const { return m_print; }
    AweasomeDropDownList *importDropDown() const { return m_import; }
    AweasomeDropDownList *exportDropDown() const { return m_export; }

    // Page 3.
    AweasomePushButton *defaultValuesButton() const { return m_defaultValues; }
    AweasomePushButton *editTemplateButton() const { return m_editTemplate; }
    AweasomePushButton *dbSettingsButton() const { return m_dbSettings; }
    AweasomePushButton *filesInDatabaseButton() const { return m_filesInDatabase; }
    AweasomePushButton *currencyDateButton() const { return m_currencyDate; }
    AweasomePushButton *calculateButton() const { return m_calculate; }
    AweasomePushButton *replaceButton() const { return m_replace; }
    AweasomePushButton *refreshDbButton() const { return m_refreshDb; }
    AweasomePushButton *trashButton() const { return m_trash; }

    // Page 4.
    AweasomePushButton *preferencesButton() const { return m_preferences; }
    AweasomeDropDownList *styleDropDown() const { return m_style; }
    AweasomePushButton *passwordButton() const { return m_password; }
    AweasomePushButton *backupButton() const { return m_backup; }
    AweasomePushButton *backupManagerButton() const { return m_backupManager; }
    AweasomePushButton *updateScriptsButton() const { return m_updateScripts; }
    AweasomePushButton *checkForUpdatesButton() const { return m_checkForUpdates; }
    AweasomeDropDownList *layoutDropDown() const { return m_layout; }

    // Page 5.
    AweasomePushButton *userGuideButton() const { return m_userGuide; }
    AweasomePushButton *aboutButton() const { return m_about; }
    AweasomePushButton *contactUsButton() const { return m_contactUs; }
    AweasomePushButton *featureRequestButton() const { return m_featureRequest; }
    AweasomePushButton *bugReportButton() const { return m_bugReport; }

    // Entries of the drop-down lists the ribbon fills itself.
    AweasomeAction *saveAsAction() const { return m_saveAsAction; }
    AweasomeAction *saveTemplateAction() const { return m_saveTemplateAction; }
    AweasomeAction *importCsvAction() const { return m_importCsvAction; }
    AweasomeAction *importColnectAction() const { return m_importColnectAction; }
    AweasomeAction *syncColnectAction() const { return m_syncColnectAction; }
    AweasomeAction *importDropboxAction() const { return m_importDropboxAction; }
    AweasomeAction *exportAllCsvAction() const { return m_exportAllCsvAction; }
    AweasomeAction *exportVisibleCsvAction() const { return m_exportVisibleCsvAction; }
    AweasomeAction *sendDropboxAction() const { return m_sendDropboxAction; }

    // Actions shown in menus the controller builds or fills.
    AweasomeAction *statisticManagerAction() const { return m_statisticManagerAction; }
    // This and the next two accessors give null once the action has been deleted elsewhere, so ask
    // again before use rather than keeping the pointer.
    AweasomeAction *cardManagerAction() const { return m_cardManagerAction; }
    AweasomeAction *cardScaleAction() const { return m_cardScaleAction; }
    AweasomeAction *layoutManagerAction() const { return m_layoutManagerAction; }

    // The buttons that carry the extra bottom padding under their caption.
    QList<AweasomePushButton *> paddedButtons() const;

signals:
    // Emitted at the end of refreshLayout, after the host has its new size, and therefore on each
    // resize of the ribbon.
    void signalRepaint();

public slots:
    // Keep the two sort lists equally wide, at the wider one's width. The size argument
    // is not used: the current widths are compared.
    void sortPanel_sortingSizeChanged(QSize size);
    void sortPanel_subSortingSizeChanged(QSize size);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The reference button is needed only during the call; the new button belongs to the page
    // given as parent.
    AweasomePushButton *ribbonButton(AweasomePushButton *reference, const QString &caption, int glyph, QWidget *page);
    AweasomeDropDownList *ribbonDropDown(const QString &title, QWidget *page, int height);
    // Does nothing while m_sort is null, so the first sort list has to be built and coloured
    // before this is used.
    void copySortHoverColors(AweasomePushButton *title) const;
    // Both connections are switched together, so the two lists are either both watched or both
    // unwatched.
    void connectSortSizes(bool on);
    // The names describe roles, not a checked fact: if narrow is already as wide as wide, or
    // wider, both widths stay as they are.
    void widenSortList(AweasomeDropDownList *narrow, const AweasomeDropDownList *wide);
    // Actions the kit's menus make without a parent belong to the ribbon.
    AweasomeAction *adopt(AweasomeAction *action);

    CDataFile *m_document = nullptr;    // not owned
    CAppSettings *m_settings = nullptr; // not owned
    // Taken from the settings, so it is null whenever the document or its settings are missing.
    CAppStyle *appstyle = nullptr;      // not owned
    QSize m_screenSize;
    double m_scaleValue = 0.8;

    // Child of the ribbon and slightly larger than it; the page labels are its children.
    QWidget *m_pageHost = nullptr;
    // As members, this and the page layouts are destroyed before the QWidget base class deletes
    // the widgets they arrange.
    std::unique_ptr<AweasomeBoxLayout> m_pageHostLayout;
    // Zero-based, so page 1 of the public interface is element 0.
    QLabel *m_pages[kPageCount] = {};
    std::unique_ptr<AweasomeStyledBoxLayout> m_pageLayouts[kPageCount];

    // From here on the plain control pointers do not own anything: each widget was given a parent
    // when it was created, and that parent deletes it.
    AweasomeDoubleButtonVertical *m_listDouble = nullptr;
    AweasomePushButton *m_list = nullptr;
    AweasomePushButton *m_listArrow = nullptr;
    AweasomeDoubleButtonVertical *m_cardsDouble = nullptr;
    AweasomePushButton *m_cards = nullptr;
    AweasomePushButton *m_cardsArrow = nullptr;
    AweasomeDoubleButtonVertical_PopupMenu *m_detailsDouble = nullptr;
    AweasomePushButton *m_details = nullptr;
    AweasomePushButton *m_edit = nullptr;
    AweasomeDoubleButtonVertical_PopupMenu *m_statisticDouble = nullptr;
    AweasomePushButton *m_statistic = nullptr;
    AweasomePushButton *m_refresh = nullptr;
    AweasomePushButton *m_filter = nullptr;
    AweasomePushButton *m_tags = nullptr;
    QWidget *m_sortPanel = nullptr;
    // Also the source of the hover colours for the other drop-down titles, so it is created before
    // them.
    AweasomeDropDownComboBox *m_sort = nullptr;
    AweasomeDropDownComboBox *m_subSort = nullptr;
    AweasomeFastSearch *m_search = nullptr;
    QList<EmptySpace *> m_separators;

    AweasomeDropDownList *m_saveAs = nullptr;
    AweasomeDropDownList *m_report = nullptr;
    AweasomePushButton *m_print = nullptr;
    AweasomeDropDownList *m_import = nullptr;
    AweasomeDropDownList *m_export = nullptr;

    AweasomePushButton *m_defaultValues = nullptr;
    AweasomePushButton *m_editTemplate = nullptr;
    AweasomePushButton *m_dbSettings = nullptr;
    AweasomePushButton *m_filesInDatabase = nullptr;
    AweasomePushButton *m_currencyDate = nullptr;
    AweasomePushButton *m_calculate = nullptr;
    AweasomePushButton *m_replace = nullptr;
    AweasomePushButton *m_refreshDb = nullptr;
    AweasomePushButton *m_trash = nullptr;

    AweasomePushButton *m_preferences = nullptr;
    AweasomeDropDownList *m_style = nullptr;
    AweasomePushButton *m_password = nullptr;
    AweasomePushButton *m_backup = nullptr;
    AweasomePushButton *m_backupManager = nullptr;
    AweasomePushButton *m_updateScripts = nullptr;
    AweasomePushButton *m_checkForUpdates = nullptr;
    AweasomeDropDownList *m_layout = nullptr;

    AweasomePushButton *m_userGuide = nullptr;
    AweasomePushButton *m_about = nullptr;
    AweasomePushButton *m_contactUs = nullptr;
    AweasomePushButton *m_featureRequest = nullptr;
    AweasomePushButton *m_bugReport = nullptr;

    // These entries are created by the menus and passed through adopt(), so they have a parent and
    // need no delete in the destructor.
    AweasomeAction *m_saveAsAction = nullptr;
    AweasomeAction *m_saveTemplateAction = nullptr;
    AweasomeAction *m_importCsvAction = nullptr;
    AweasomeAction *m_importColnectAction = nullptr;
    AweasomeAction *m_syncColnectAction = nullptr;
    AweasomeAction *m_importDropboxAction = nullptr;
    AweasomeAction *m_exportAllCsvAction = nullptr;
    AweasomeAction *m_exportVisibleCsvAction = nullptr;
    AweasomeAction *m_sendDropboxAction = nullptr;
    AweasomeAction *m_statisticManagerAction = nullptr;

    // Made without a parent so that other menus can show them; deleted here unless
    // someone else already did.
    QPointer<AweasomeAction> m_cardManagerAction;
    QPointer<AweasomeAction> m_cardScaleAction;
    QPointer<AweasomeAction> m_layoutManagerAction;
};
