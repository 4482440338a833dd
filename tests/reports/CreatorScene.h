#pragma once

#include "CDataFile.h"
#include "CILContainer.h"
#include "CILItem.h"
#include "CIconList.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CReportPEPages.h"
#include "ModalSeam.h"
#include "PointerSource.h"

#include <QBuffer>
#include <QDataStream>
#include <QScopedPointer>
#include <QtTest>

#include <functional>

// A shown report or card creator window whose modal questions and paper dialogs the test
// answers, and whose tile lists read a pointer the test holds (an offscreen platform cannot
// hold a button down).
struct CreatorScene
{
    int answer = -1; // questions: Yes 0, No -1
    // Fills in the paper dialog; without one the dialog is cancelled.
    std::function<void(CPaperSizeDlg *)> paper;
    QStringList asked; // the kinds of the modal requests, in order

    QPoint pointerPos;
    bool pointerDown = false;

    QScopedPointer<CReportCreatorWin> win;
    CReportCreator *c = nullptr;

    CreatorScene(CDataFile *doc, CAppSettings *settings, int cardsMode = 0)
    {
        qRegisterMetaType<CILItem *>();
        ModalSeam::install([this](const ModalSeam::Request &r) {
            asked << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = answer;
            if (auto *dlg = qobject_cast<CPaperSizeDlgWin *>(r.dialog)) {
                if (paper)
                    paper(dlg->body);
                else
                    dlg->body->OnCancel();
                a.result = dlg->body->result;
            }
            return a;
        });
        win.reset(new CReportCreatorWin(doc, settings, nullptr, cardsMode));
        c = win->body;
        const PointerSource source([this] {
            PointerSource::State s;
            s.globalPos = pointerPos;
            s.leftDown = pointerDown;
            return s;
        });
        c->pagesPanel->pagesList->setPointerSource(source);
        c->pagesPanel->blocksList->setPointerSource(source);
        win->show();
        c->refreshPanels();
    }
    ~CreatorScene()
    {
        win.reset();
        ModalSeam::install(ModalSeam::Handler());
    }

    CReportPE *view() const { return c->view; }
    CREPage *page() const { return c->view->currentPage(); }
    CIconList *pagesList() const { return c->pagesPanel->pagesList; }
    CIconList *blocksList() const { return c->pagesPanel->blocksList; }

    static QStringList tileTexts(const CIconList *list)
    {
        QStringList texts;
        for (const CILItem *t : list->allTiles())
            texts << t->text;
        return texts;
    }
    static CILItem *tileOf(const CIconList *list, const CREPage *page)
    {
        for (CILItem *t : list->allTiles()) {
            if (t->userData == page)
                return t;
        }
        return nullptr;
    }

    // A click on a tile as the user makes it: press, release, and the list's next poll reports it.
    bool click(CILItem *tile)
    {
        if (!tile)
            return false;
        QSignalSpy pages(pagesList(), &CIconList::itemSelected);
        QSignalSpy blocks(blocksList(), &CIconList::itemSelected);
        pointerPos = tile->mapToGlobal(QPoint(10, 10));
        pointerDown = true;
        QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        pointerDown = false;
        return QTest::qWaitFor([&] { return pages.count() + blocks.count() > 0; }, 10000);
    }

    // A block reference to `block` placed at the middle of the current page's view.
    CREPageItem *placeBlock(CREPage *block, QPoint at = QPoint(200, 200))
    {
        const int before = page()->items.size();
        CILItem *tile = tileOf(blocksList(), block);
        c->OnBlockItemDropped(tile, view()->mapToGlobal(at));
        return page()->items.size() > before ? page()->items.last()->partner : nullptr;
    }

    // The template written and read back into a fresh view.
    static bool roundTrip(CReportPE *from, CReportPE *into)
    {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QDataStream ws(&out);
        if (from->save(ws) != 0)
            return false;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QDataStream rs(&in);
        return into->load(rs) == 0;
    }
};
