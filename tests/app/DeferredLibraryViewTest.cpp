// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostTestKit.h"

#include "app/DeferredLibraryView.h"
#include "medialibrary/MLController.h"
#include "medialibrary/MLSplitView.h"

#include <QEvent>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace kavio::test {
namespace {

// The library view the skin plug-in gets at launch, on the real host and
// Qt's offscreen screen: the library's widgets are built when the holder
// first draws, and draw in that same frame.
class DeferredLibraryViewTest : public HostTest {
protected:
    DeferredLibraryView::Factory factory()
    {
        return [this] {
            ++built;
            return std::make_unique<MLController>(*host, config);
        };
    }
    int built = 0;
};

// Counts the paints of the holder and of the library's content (once it
// exists) as the application delivers them.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* holder, const DeferredLibraryView& library)
        : holder_(holder)
        , library_(library)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == holder_)
            ++holderPaints;
        else if (library_.built() && library_.built()->view() == widget && contentFirstPaintAfter < 0)
            contentFirstPaintAfter = holderPaints;
        return false;
    }
    int holderPaints = 0;
    // How many paints of the holder came before the content's first; -1
    // while it hasn't painted.
    int contentFirstPaintAfter = -1;

private:
    QWidget* holder_;
    const DeferredLibraryView& library_;
};

TEST_F(DeferredLibraryViewTest, TheLibraryIsBuiltWhenItsWindowFirstDrawsAndDrawsInThatFrame)
{
    DeferredLibraryView library(factory());
    const MediaLibraryColors colors{Qt::black, Qt::white,  Qt::blue,    QColor(0x12, 0x34, 0x56),
                                    Qt::gray,  Qt::yellow, Qt::darkGray};
    // The skin's colours arrive before anything was built.
    library.reloadStyle(colors);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* holder = library.view();
    layout->addWidget(holder);
    window.resize(500, 350);
    EXPECT_EQ(built, 0) << "placing the view builds nothing";
    EXPECT_EQ(library.built(), nullptr);

    PaintCounter paints(holder, library);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.contentFirstPaintAfter >= 0; }, 10000));
    EXPECT_EQ(built, 1);
    ASSERT_NE(library.built(), nullptr);
    // Drawn in the holder's first frame, not one frame later.
    EXPECT_EQ(paints.contentFirstPaintAfter, 1);
    QWidget* content = library.built()->view();
    EXPECT_TRUE(holder->isAncestorOf(content));
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(content->size(), holder->size());
    ASSERT_NE(library.built()->mlView(), nullptr);
    EXPECT_EQ(library.built()->mlView()->divColor(), colors.dividerColor) << "the colours given early apply";
    // Built once: later uses reuse it.
    EXPECT_EQ(&library.controller(), library.built());
    EXPECT_EQ(library.view(), holder);
    EXPECT_EQ(built, 1);
}

TEST_F(DeferredLibraryViewTest, EveryOtherFirstUseBuildsItAndADeletedHolderIsMadeAgain)
{
    struct Use {
        const char* name;
        std::function<void(DeferredLibraryView&)> use;
    };
    const std::vector<Use> uses{
        {"the controller is asked for", [](DeferredLibraryView& l) { l.controller(); }},
        // A drop on a playlist asks whether it holds library rows.
        {"a drop asks for library rows",
         [](DeferredLibraryView& l) {
             QMimeData text;
             text.setText(QStringLiteral("/music/a.mp3"));
             EXPECT_EQ(l.droppedRows(text), std::nullopt);
         }},
    };
    for (const Use& u : uses) {
        SCOPED_TRACE(u.name);
        built = 0;
        DeferredLibraryView library(factory());
        QWidget* holder = library.view();
        u.use(library);
        EXPECT_EQ(built, 1);
        ASSERT_NE(library.built(), nullptr);
        EXPECT_TRUE(holder->isAncestorOf(library.built()->view())) << "the hidden holder takes the content";
        // The window that hosted the holder deleted it (the plug-in went):
        // the next window gets a new holder with the content rebuilt.
        delete holder;
        QWidget* again = library.view();
        ASSERT_NE(again, nullptr);
        ASSERT_NE(library.built()->view(), nullptr);
        EXPECT_TRUE(again->isAncestorOf(library.built()->view()));
        EXPECT_EQ(built, 1);
    }
}

} // namespace
} // namespace kavio::test
