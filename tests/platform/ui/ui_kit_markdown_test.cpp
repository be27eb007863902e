// The Markdown renderer with real GTK widgets: what is shown, which links
// can be followed and where they go, no fetched images, and streamed text
// that ends as one render would while finished blocks stay put.
#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <string>
#include <vector>

#include "platform/state/providers.h"
#include "platform/ui/markdown/markdown_links.h"
#include "platform/ui/markdown/markdown_view.h"
#include "platform/ui/provider_binding.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/ui/ui_kit_widgets.h"
#include "tests/platform/ui/ui_test_support.h"

namespace {

using platform::LinkDestination;
using platform::MarkdownView;
using quorvane::testing::dumpTree;
using quorvane::testing::labelsUnder;
using quorvane::testing::linkCount;
using quorvane::testing::widgetsNamed;

class MarkdownTest : public UiTest {
protected:
    MarkdownView& render(const std::string& text) {
        auto* view = Gtk::make_managed<MarkdownView>();
        view->setMarkdown(text);
        content->pack_start(*view, Gtk::PACK_SHRINK);
        view->show_all();
        pump();
        return *view;
    }

    // The text shown by the only label under `view`.
    std::string onlyText(MarkdownView& view) {
        auto labels = labelsUnder(&view);
        EXPECT_EQ(labels.size(), 1u) << dumpTree(&view);
        return labels.empty() ? "" : std::string(labels[0]->get_text());
    }
};

TEST_F(MarkdownTest, MarkupAndHtmlAreShownAsTyped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<b>bold</b> & co", "<b>bold</b> & co"},
        {"Fish &amp; chips < 3 > 2", "Fish & chips < 3 > 2"},
        {"<script>alert('x')</script>", "<script>alert('x')</script>"},
        {"<div style=\"color:red\">hi</div>", "<div style=\"color:red\">hi</div>"},
        {"Tom's \"quote\" <span foreground='red'>x</span>", "Tom's \"quote\" <span foreground='red'>x</span>"},
        {"`<tt> & code`", "<tt> & code"},
        {"**bold** and *it* and ~~gone~~", "bold and it and gone"},
    };
    for (const auto& [source, shown] : cases) {
        MarkdownView& view = render(source);
        EXPECT_EQ(onlyText(view), shown) << source;
        content->remove(view);
    }
}

TEST_F(MarkdownTest, OnlyWebAndMailLinksCanBeFollowed) {
    struct Case {
        std::string source;
        int links;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"[open](javascript:alert(1))", 0, "open"},
        {"[open](JavaScript:alert(1))", 0, "open"},
        {"[passwd](file:///etc/passwd)", 0, "passwd"},
        {"[app](quorvane-helper://run)", 0, "app"},
        {"[rel](cases/7)", 0, "rel"},
        {"[data](data:text/html,hi)", 0, "data"},
        {"[site](https://example.org/a?b=c)", 1, "site"},
        {"[plain](http://example.org)", 1, "plain"},
        {"[mail](mailto:ana@example.org)", 1, "mail"},
        {"<https://example.org>", 1, "https://example.org"},
        {"see www.example.org now", 1, "see www.example.org now"},
    };
    for (const auto& c : cases) {
        MarkdownView& view = render(c.source);
        auto labels = labelsUnder(&view);
        ASSERT_EQ(labels.size(), 1u) << c.source;
        EXPECT_EQ(linkCount(*labels[0]), c.links) << c.source;
        EXPECT_EQ(std::string(labels[0]->get_text()), c.shown) << c.source;
        content->remove(view);
    }
}

TEST(LinkDestinationTest, OwnLinksGoIntoTheAppAndTheRestToTheBrowser) {
    const std::string base = "https://quorvane.app";
    const std::vector<std::pair<std::string, LinkDestination>> cases = {
        {"https://quorvane.app/@ana.silva", LinkDestination::inApp},
        {"https://quorvane.app/%40ana.silva", LinkDestination::inApp},
        {"https://quorvane.app/c/Xy12", LinkDestination::inApp},
        {"https://quorvane.app/people?specialty=endo", LinkDestination::inApp},
        {"HTTPS://QUORVANE.APP:443/c/Xy12", LinkDestination::inApp},
        {"https://quorvane.app/people", LinkDestination::browser},
        {"https://quorvane.app/case/123", LinkDestination::browser},
        {"https://quorvane.app/cases/@x", LinkDestination::browser},
        {"http://quorvane.app/c/Xy12", LinkDestination::browser},
        {"https://quorvane.app:8443/c/Xy12", LinkDestination::browser},
        {"https://evil.example/@ana", LinkDestination::browser},
        {"https://quorvane.app.evil.example/c/x", LinkDestination::browser},
        {"mailto:ana@example.org", LinkDestination::browser},
        {"javascript:alert(1)", LinkDestination::refused},
        {"file:///home/ana/.ssh/id_rsa", LinkDestination::refused},
        {"/c/Xy12", LinkDestination::refused},
        {"https://", LinkDestination::refused},
        {"mailto:", LinkDestination::refused},
        {"", LinkDestination::refused},
    };
    for (const auto& [url, where] : cases) EXPECT_EQ(platform::linkDestination(url, base), where) << url;
    // Without a web base of our own nothing is taken into the app.
    EXPECT_EQ(platform::linkDestination("https://quorvane.app/c/Xy12", ""), LinkDestination::browser);
    EXPECT_EQ(platform::inAppRequest("https://quorvane.app/people?q=a%20b#top"),
              (platform::RouteRequest{"/people", "q=a%20b", "top"}));
    EXPECT_EQ(platform::inAppRequest("https://quorvane.app/%40ana").path, "/%40ana");
}

TEST_F(MarkdownTest, ActivatedLinksGoThroughTheOneOpener) {
    std::vector<platform::RouteRequest> routed;
    std::vector<std::string> browsed;
    bool appTakesIt = true;
    platform::LinkOpener opener;
    opener.webBase = "https://quorvane.app";
    opener.openInApp = [&](const platform::RouteRequest& r) {
        routed.push_back(r);
        return appTakesIt;
    };
    opener.openInBrowser = [&](const std::string& url) { browsed.push_back(url); };
    platform::ProviderContainer container(
        platform::ProviderContainer::Options{{platform::linkOpenerProvider.overrideWithValue(opener)}});
    platform::ProviderScope::attach(*window, container);

    MarkdownView& view = render("[case](https://quorvane.app/c/Xy12) and [site](https://example.org)");
    auto labels = labelsUnder(&view);
    ASSERT_EQ(labels.size(), 1u);
    ASSERT_EQ(linkCount(*labels[0]), 2);
    auto activate = [&](const char* uri) {
        gboolean handled = FALSE;
        g_signal_emit_by_name(labels[0]->gobj(), "activate-link", uri, &handled);
        pump();
        return handled;
    };
    EXPECT_TRUE(activate("https://quorvane.app/c/Xy12"));
    EXPECT_TRUE(activate("https://example.org"));
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].path, "/c/Xy12");
    EXPECT_EQ(browsed, (std::vector<std::string>{"https://example.org"}));
    // A link that reaches the label some other way still opens nothing.
    EXPECT_TRUE(activate("javascript:alert(1)"));
    EXPECT_EQ(browsed.size(), 1u);
    // An own link no page takes opens in the browser rather than doing nothing.
    appTakesIt = false;
    activate("https://quorvane.app/@ana");
    EXPECT_EQ(browsed.back(), "https://quorvane.app/@ana");
}

TEST_F(MarkdownTest, ImagesShowTheirAltTextAndAreNeverFetched) {
    testing_http::LoopbackServer server;
    server.server().Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "image/png"); });
    server.start();
    MarkdownView& view = render("Scan: ![periapical film](" + server.url("/film.png") + ")\n\n<img src=\"" +
                                server.url("/raw.png") + "\">\n\n[![thumb](" + server.url("/thumb.png") +
                                ")](https://example.org)");
    pump();
    loop.advance(std::chrono::seconds(5));
    pump();
    auto labels = labelsUnder(&view);
    ASSERT_EQ(labels.size(), 3u) << dumpTree(&view);
    EXPECT_EQ(std::string(labels[0]->get_text()), "Scan: periapical film");
    EXPECT_EQ(std::string(labels[1]->get_text()), "<img src=\"" + server.url("/raw.png") + "\">");
    EXPECT_EQ(std::string(labels[2]->get_text()), "thumb");
    EXPECT_TRUE(widgetsNamed(&view, "GtkImage").empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(MarkdownTest, TableRendersAsAGrid) {
    MarkdownView& view = render("| Tooth | Finding | Depth |\n|:--|:-:|--:|\n| 16 | *caries* | 3 mm |\n| 26 | `none` | 0 |\n");
    ASSERT_EQ(view.blockCount(), 1u);
    EXPECT_EQ(widgetsNamed(&view, "markdown-table-head").size(), 3u);
    EXPECT_EQ(widgetsNamed(&view, "markdown-table-cell").size(), 6u);
    auto grids = labelsUnder(&view);
    Gtk::Grid* grid = nullptr;
    for (Gtk::Widget* w = grids.at(0); w && !grid; w = w->get_parent()) grid = dynamic_cast<Gtk::Grid*>(w);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(quorvane::testing::accessibleRole(*grid), ATK_ROLE_TABLE);
    auto cell = [&](int column, int row) -> Gtk::Label* {
        Gtk::Widget* box = grid->get_child_at(column, row);
        return box && labelsUnder(box).size() == 1 ? labelsUnder(box)[0] : nullptr;
    };
    const std::vector<std::vector<std::string>> expected = {
        {"Tooth", "Finding", "Depth"}, {"16", "caries", "3 mm"}, {"26", "none", "0"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            ASSERT_NE(cell(c, r), nullptr) << c << "," << r;
            EXPECT_EQ(std::string(cell(c, r)->get_text()), expected[r][c]) << c << "," << r;
            EXPECT_EQ(grid->get_child_at(c, r)->get_name(), r == 0 ? "markdown-table-head" : "markdown-table-cell");
        }
    EXPECT_EQ(cell(1, 1)->get_label(), "<i>caries</i>");
    EXPECT_FLOAT_EQ(cell(0, 1)->get_xalign(), 0.0f);
    EXPECT_FLOAT_EQ(cell(1, 1)->get_xalign(), 0.5f);
    EXPECT_FLOAT_EQ(cell(2, 1)->get_xalign(), 1.0f);
    auto at = [&](Gtk::Widget* w) {
        int x = 0, y = 0;
        w->translate_coordinates(*window, 0, 0, x, y);
        return std::pair<int, int>(x, y);
    };
    // Laid out as rows and columns.
    EXPECT_GT(at(cell(0, 1)).second, at(cell(0, 0)).second);
    EXPECT_EQ(at(cell(0, 1)).first, at(cell(0, 0)).first);
    EXPECT_GT(at(cell(1, 1)).first, at(cell(0, 1)).first);
    EXPECT_EQ(at(cell(1, 1)).second, at(cell(0, 1)).second);
}

TEST_F(MarkdownTest, NestedAndNumberedListsRender) {
    MarkdownView& view =
        render("- Upper\n  - molars\n    1. first\n    2. second\n  - premolars\n- Lower\n\n3) third\n4) fourth\n");
    ASSERT_EQ(view.blockCount(), 2u) << dumpTree(&view);
    auto* top = view.blockWidget(0);
    EXPECT_EQ(top->get_name(), "markdown-list");
    EXPECT_EQ(quorvane::testing::accessibleRole(*top), ATK_ROLE_LIST);
    auto items = static_cast<Gtk::Box*>(top)->get_children();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(quorvane::testing::accessibleRole(*items[0]), ATK_ROLE_LIST_ITEM);
    // The first item holds the inner bullet list, which holds the numbered one.
    EXPECT_EQ(widgetsNamed(items[0], "markdown-list").size(), 2u);
    auto markerTexts = [](Gtk::Widget* root) {
        std::vector<std::string> out;
        for (auto* m : widgetsNamed(root, "markdown-list-marker")) out.push_back(static_cast<Gtk::Label*>(m)->get_text());
        return out;
    };
    EXPECT_EQ(markerTexts(top), (std::vector<std::string>{"\u2022", "\u25E6", "1.", "2.", "\u25E6", "\u2022"}));
    EXPECT_EQ(markerTexts(view.blockWidget(1)), (std::vector<std::string>{"3)", "4)"}));
    std::vector<std::string> texts;
    for (auto* l : labelsUnder(top))
        if (l->get_name() != "markdown-list-marker") texts.push_back(l->get_text());
    EXPECT_EQ(texts, (std::vector<std::string>{"Upper", "molars", "first", "second", "premolars", "Lower"}));
    // Deeper items start further right.
    auto paragraphs = widgetsNamed(top, "markdown-paragraph");
    ASSERT_EQ(paragraphs.size(), 6u);
    auto x = [&](int i) {
        int wx = 0, wy = 0;
        paragraphs[i]->translate_coordinates(*window, 0, 0, wx, wy);
        return wx;
    };
    EXPECT_LT(x(0), x(1));
    EXPECT_LT(x(1), x(2));
    EXPECT_EQ(x(1), x(4));
}

const char* const kStreamedDocument =
    "# Treatment plan\n\n"
    "[guide]: https://example.org/guide\n"
    "  \"The guideline\"\n\n"
    "The patient, 42, presents with **pain** on tooth 36 & sensitivity to cold. See "
    "[the guideline][guide] and <b>not this</b>.\n\n"
    "## Findings\n\n"
    "- Deep caries on 36\n"
    "  - distal surface\n"
    "  - close to the pulp\n"
    "- Gingivitis\n\n"
    "1. Pulp vitality test\n"
    "2. Periapical radiograph\n\n"
    "> Note: the patient reports a penicillin allergy.\n"
    "> Prescribe accordingly.\n\n"
    "```\n"
    "tooth  test     result\n\n"
    "36     cold     lingering pain, a very long line that should scroll sideways rather than wrap at all\n"
    "```\n\n"
    "| Tooth | Plan | Visits |\n"
    "|---|---|--:|\n"
    "| 36 | root canal | 2 |\n"
    "| 37 | ~~filling~~ sealant | 1 |\n\n"
    "---\n\n"
    "Setext heading\n"
    "==============\n\n"
    "Final words with `inline code`, an image ![bitewing](https://example.org/b.png) and\n"
    "a second line.\n";

TEST_F(MarkdownTest, StreamedChunksEndAsOneRenderAndFinishedBlocksStayPut) {
    const std::string doc = kStreamedDocument;
    MarkdownView& whole = render(doc);

    auto* streamed = Gtk::make_managed<MarkdownView>();
    content->pack_start(*streamed, Gtk::PACK_SHRINK);
    streamed->show_all();
    std::map<std::size_t, Gtk::Widget*> finishedWidgets;
    const std::size_t chunks = 1000;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
        // Uneven pieces, some empty, some cutting a line, a marker or an entity.
        std::size_t end = doc.size() * (i + 1) / chunks;
        if (i % 7 == 3 && end + 2 < doc.size()) end += 2;
        end = std::max(end, pos);
        if (i + 1 == chunks) end = doc.size();
        streamed->append(doc.substr(pos, end - pos));
        pos = end;
        for (std::size_t b = 0; b < streamed->finishedBlockCount(); ++b) {
            auto [it, fresh] = finishedWidgets.emplace(b, streamed->blockWidget(b));
            if (!fresh) {
                ASSERT_EQ(streamed->blockWidget(b), it->second) << "block " << b << " rebuilt after chunk " << i;
            }
        }
    }
    pump();
    EXPECT_EQ(streamed->markdown(), doc);
    EXPECT_EQ(streamed->blockCount(), whole.blockCount());
    EXPECT_EQ(whole.blockCount(), 11u) << dumpTree(&whole);
    EXPECT_EQ(streamed->finishedBlockCount(), whole.blockCount() - 1);
    EXPECT_EQ(dumpTree(streamed), dumpTree(&whole));
    // The link by reference, defined in text finished long before.
    EXPECT_NE(dumpTree(streamed).find("<a href=\"https://example.org/guide\" title=\"https://example.org/guide\">the guideline</a>"), std::string::npos);
    for (const auto& [b, w] : finishedWidgets) EXPECT_EQ(streamed->blockWidget(b), w);
}

TEST_F(MarkdownTest, EveryCutOfTheTextEndsAsOneRender) {
    const std::string doc = kStreamedDocument;
    MarkdownView whole;
    whole.setMarkdown(doc);
    const std::string expected = dumpTree(&whole);
    MarkdownView view;
    for (std::size_t cut = 0; cut <= doc.size(); ++cut) {
        view.setMarkdown("");
        view.append(doc.substr(0, cut));
        view.append(doc.substr(cut));
        ASSERT_EQ(dumpTree(&view), expected) << "cut at " << cut << ": " << doc.substr(0, cut);
    }
    // And one byte at a time, also with Windows line ends.
    view.setMarkdown("");
    for (char ch : doc) view.append(std::string(1, ch));
    EXPECT_EQ(dumpTree(&view), expected);
    std::string crlf;
    for (char ch : doc) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    whole.setMarkdown(crlf);
    view.setMarkdown("");
    for (char ch : crlf) view.append(std::string(1, ch));
    EXPECT_EQ(dumpTree(&view), dumpTree(&whole));
    EXPECT_EQ(view.blockCount(), 11u);
}

TEST_F(MarkdownTest, AnOpenCodeFenceKeepsTheRestUnfinished) {
    auto* view = Gtk::make_managed<MarkdownView>();
    content->pack_start(*view, Gtk::PACK_SHRINK);
    view->append("Intro\n\n```\nline one\n\n");
    EXPECT_EQ(view->finishedBlockCount(), 1u);
    Gtk::Widget* intro = view->blockWidget(0);
    view->append("# not a heading\n");
    EXPECT_EQ(view->blockCount(), 2u);
    EXPECT_EQ(view->blockWidget(1)->get_name(), "markdown-code-block");
    view->append("```\n\nAfter\n");
    EXPECT_EQ(view->blockCount(), 3u);
    EXPECT_EQ(view->finishedBlockCount(), 2u);
    EXPECT_EQ(view->blockWidget(0), intro);
    auto labels = labelsUnder(view->blockWidget(1));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(std::string(labels[0]->get_text()), "line one\n\n# not a heading");
}

TEST_F(MarkdownTest, ReplacingTheDocumentRendersItWhole) {
    MarkdownView& view = render("# One\n\nfirst");
    view.setMarkdown("Second *only*");
    pump();
    ASSERT_EQ(view.blockCount(), 1u);
    EXPECT_EQ(onlyText(view), "Second only");
    EXPECT_EQ(view.markdown(), "Second *only*");
    view.append(" and more");
    EXPECT_EQ(onlyText(view), "Second only and more");
}

TEST_F(MarkdownTest, HeadingsAndBlocksCarryRolesAndTextIsSelectable) {
    MarkdownView& view = render("# Title\n\nBody text\n\n    indented code\n");
    ASSERT_EQ(view.blockCount(), 3u);
    EXPECT_EQ(quorvane::testing::accessibleRole(*view.blockWidget(0)), ATK_ROLE_HEADING);
    EXPECT_TRUE(view.blockWidget(0)->get_style_context()->has_class("text-title-large"));
    EXPECT_TRUE(view.blockWidget(1)->get_style_context()->has_class("text-body-large"));
    for (auto* l : labelsUnder(&view)) EXPECT_TRUE(l->get_selectable()) << l->get_text();
    auto* code = dynamic_cast<Gtk::ScrolledWindow*>(view.blockWidget(2));
    ASSERT_NE(code, nullptr);
    Gtk::PolicyType h, v;
    code->get_policy(h, v);
    EXPECT_EQ(h, Gtk::POLICY_AUTOMATIC);
    EXPECT_EQ(v, Gtk::POLICY_NEVER);
    EXPECT_TRUE(labelsUnder(code)[0]->get_style_context()->has_class("monospace"));
}

TEST_F(MarkdownTest, Screenshots) {
    window->resize(720, 1100);
    MarkdownView& view = render(kStreamedDocument);
    (void)view;
    quorvane::testing::screenshotsLightAndDark(*window, loop, "ui_kit_markdown", [this] { pump(); });
}

}  // namespace
