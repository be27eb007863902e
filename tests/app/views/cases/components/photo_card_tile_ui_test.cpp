// The staged photo card and tile over the real staging controller, in a
// window: the enhancement states, the cover, removal with Undo, the tile's
// label and keys, the placeholders and the screen-crop button.
#include <gtkmm/box.h>

#include "app/views/cases/components/photo_card.h"
#include "app/views/cases/components/photo_tile.h"
#include "platform/ui/reorderable_items.h"
#include "tests/app/views/cases/components/photo_views_fixture.h"

using namespace quorvane;
using namespace quorvane::phototest;

namespace {

// Cards over tiles for every staged photo, kept by path as the real
// containers keep them.
class CardsAndTiles : public Gtk::Box {
public:
    CardsAndTiles(platform::ProviderContainer& c, int existing) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
        set_name("cards-and-tiles");
        platform::ReorderableItems::Options cardsOptions;
        cardsOptions.columns = 2;
        cardsOptions.squareCells = false;
        cards_ = Gtk::make_managed<platform::ReorderableItems>(cardsOptions);
        platform::ReorderableItems::Options tilesOptions;
        tilesOptions.layout = platform::ReorderLayout::row;
        tiles_ = Gtk::make_managed<platform::ReorderableItems>(tilesOptions);
        pack_start(*cards_, Gtk::PACK_SHRINK);
        pack_start(*tiles_, Gtk::PACK_SHRINK);
        sub_ = platform::listen(
            c, uploaderControllerProvider,
            [this, &c, existing](const UploaderState*, const UploaderState& s) {
                std::vector<std::string> keys;
                for (const auto& f : s.files) keys.push_back(f->path);
                cards_->setItems(keys, [&](const std::string&, int i) -> Gtk::Widget* {
                    PhotoCard::Params p;
                    p.file = s.files[static_cast<std::size_t>(i)];
                    p.index = i;
                    p.existingPhotoCount = existing;
                    p.isCover = i == s.primaryFileIndex;
                    return Gtk::make_managed<PhotoCard>(c, p);
                });
                tiles_->setItems(keys, [&](const std::string&, int i) -> Gtk::Widget* {
                    PhotoTile::Params p;
                    p.file = s.files[static_cast<std::size_t>(i)];
                    p.index = i;
                    p.existingPhotoCount = existing;
                    p.isCover = i == s.primaryFileIndex;
                    auto* t = Gtk::make_managed<PhotoTile>(c, p);
                    t->set_size_request(104, 104);
                    return t;
                });
                for (int i = 0; i < static_cast<int>(s.files.size()); ++i) {
                    const auto& path = s.files[static_cast<std::size_t>(i)]->path;
                    if (auto* card = dynamic_cast<PhotoCard*>(cards_->itemWidget(path)))
                        card->update(i, i == s.primaryFileIndex, existing);
                    if (auto* tile = dynamic_cast<PhotoTile*>(tiles_->itemWidget(path)))
                        tile->update(i, i == s.primaryFileIndex, existing);
                }
            },
            true);
        show_all();
    }
    ~CardsAndTiles() override { sub_.close(); }

private:
    platform::ReorderableItems* cards_ = nullptr;
    platform::ReorderableItems* tiles_ = nullptr;
    platform::ProviderSubscription sub_;
};

class PhotoCardTileTest : public PhotoViewsTest {
protected:
    void openCards(int existing = 0, bool screenCrop = false) {
        open([existing](platform::ProviderContainer& c) { return Gtk::make_managed<CardsAndTiles>(c, existing); },
             screenCrop, {}, 1100, 900);
    }
    PhotoCard* card(int i) { return find<PhotoCard>("photo-card-" + std::to_string(i)); }
    PhotoTile* tile(int i) { return find<PhotoTile>("photo-tile-" + std::to_string(i)); }
};

TEST_F(PhotoCardTileTest, TheCardShowsEachEnhancementState) {
    openCards();
    stageJpegs(2, true);
    ASSERT_TRUE(until([&] { return card(0) && card(0)->imageState() == "enhancing"; }));
    EXPECT_NE(find("photo-card-veil-0"), nullptr);
    auto* enhancing = find<Gtk::Label>("photo-card-enhancing-0");
    ASSERT_NE(enhancing, nullptr);
    EXPECT_EQ(enhancing->get_text(), PhotoCard::kEnhancingText);
    ASSERT_NE(tile(0), nullptr);
    EXPECT_NE(find("photo-tile-veil"), nullptr) << "the tile is veiled while enhancing";
    shot("photo-card-enhancing");

    ASSERT_GE(doubles.previews.size(), 1u);
    doubles.previews[0]->promise.setValue(improved());
    ASSERT_TRUE(until([&] { return card(0)->imageState() == "slider"; }));
    EXPECT_NE(find("photo-card-slider-0"), nullptr);
    auto* stat = find<Gtk::Label>("photo-card-stat-0");
    ASSERT_NE(stat, nullptr);
    const std::string line = *statLine(*controller()->previewFor(state().files[0]->path));
    ASSERT_EQ(line.rfind("\u2728 ", 0), 0u);
    EXPECT_EQ(stat->get_text(), line.substr(std::string("\u2728 ").size()) + " · drag to compare");
    EXPECT_NE(accessibleName(tile(0)->button()).find(", enhanced"), std::string::npos);
    EXPECT_NE(find("photo-tile-badge-enhanced"), nullptr);

    ASSERT_TRUE(until([&] { return doubles.previews.size() >= 2; }));
    doubles.previews[1]->promise.setValue(EnhancePreviewResponse{std::nullopt, EnhancePreviewFailure::transient});
    ASSERT_TRUE(until([&] { return card(1)->imageState() == "failed"; }));
    EXPECT_TRUE(hasLabel(card(1), PhotoCard::kFailedText));
    shot("photo-card-failed");
    const std::size_t asked = doubles.previews.size();
    click("photo-card-retry-1");
    ASSERT_TRUE(until([&] { return card(1)->imageState() == "enhancing"; }));
    EXPECT_GT(doubles.previews.size(), asked) << "Retry asks for the preview again";
}

TEST_F(PhotoCardTileTest, MakeCoverMovesTheThickBorder) {
    openCards();
    stageJpegs(2);
    ASSERT_TRUE(until([&] { return card(1) != nullptr; }));
    EXPECT_TRUE(card(0)->get_style_context()->has_class("cover"));
    EXPECT_NE(find("photo-card-cover-badge-0"), nullptr);
    EXPECT_EQ(find("photo-card-make-cover-0"), nullptr);
    EXPECT_FALSE(card(1)->get_style_context()->has_class("cover"));
    click("photo-card-make-cover-1");
    EXPECT_EQ(state().primaryFileIndex, 1);
    EXPECT_TRUE(card(1)->get_style_context()->has_class("cover"));
    EXPECT_FALSE(card(0)->get_style_context()->has_class("cover"));
    EXPECT_NE(find("photo-card-cover-badge-1"), nullptr);
    EXPECT_NE(find("photo-card-make-cover-0"), nullptr);
    EXPECT_TRUE(tile(1)->get_style_context()->has_class("cover"));
    EXPECT_FALSE(tile(0)->get_style_context()->has_class("cover"));
    shot("photo-card-cover-moved");
}

TEST_F(PhotoCardTileTest, RemoveThenUndoWithinFiveSecondsRestoresEverything) {
    openCards();
    stageJpegs(3);
    ASSERT_TRUE(until([&] { return card(2) != nullptr; }));
    const std::string path = state().files[1]->path;
    controller()->setCaption(path, "lower molar");
    controller()->setStage(path, "pre_op");
    controller()->setPrimaryFileIndex(1);
    settle();
    click("photo-card-remove-1");
    ASSERT_TRUE(until([&] { return state().files.size() == 2u; }));
    EXPECT_EQ(host->currentMessage(), PhotoCard::kRemovedText);
    loop.advance(std::chrono::seconds(4));
    settle();
    ASSERT_EQ(host->currentMessage(), PhotoCard::kRemovedText) << "still offered after 4 s";
    auto* bar = host->currentWidget();
    ASSERT_NE(bar, nullptr);
    // The snackbar's own Undo.
    Gtk::Button* undo = nullptr;
    std::function<void(Gtk::Widget*)> look = [&](Gtk::Widget* w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == "Undo") undo = b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* ch : c->get_children()) look(ch);
    };
    look(bar);
    ASSERT_NE(undo, nullptr);
    undo->clicked();
    settle();
    ASSERT_EQ(state().files.size(), 3u);
    EXPECT_EQ(state().files[1]->path, path);
    EXPECT_EQ(state().draftFor(path).caption, std::optional<std::string>("lower molar"));
    EXPECT_EQ(state().draftFor(path).procedureStage, std::optional<std::string>("pre_op"));
    EXPECT_EQ(state().primaryFileIndex, 1);
    ASSERT_TRUE(until([&] { return card(1) && card(1)->file()->path == path; }));
    EXPECT_TRUE(card(1)->get_style_context()->has_class("cover"));
}

TEST_F(PhotoCardTileTest, TheRemovedOfferClosesByItselfAfterFiveSeconds) {
    openCards();
    stageJpegs(1);
    ASSERT_TRUE(until([&] { return card(0) != nullptr; }));
    click("photo-card-remove-0");
    ASSERT_TRUE(until([&] { return state().files.empty(); }));
    EXPECT_EQ(host->currentMessage(), PhotoCard::kRemovedText);
    loop.advance(std::chrono::milliseconds(5100));
    settle();
    EXPECT_EQ(host->currentMessage(), "");
    EXPECT_TRUE(state().files.empty());
}

TEST_F(PhotoCardTileTest, CasePhotoThreeOfFiveLabelsKeysAndAnnotateTooltip) {
    openCards(2);
    stageJpegs(3);
    ASSERT_TRUE(until([&] { return tile(2) != nullptr && card(0) != nullptr; }));
    EXPECT_EQ(card(0)->photoLabel(), "Case photo 3 of 5");
    PhotoTile* first = tile(0);
    EXPECT_EQ(first->button().get_name(), "photo-tile-semantics-0");
    EXPECT_EQ(accessibleName(first->button()), "Case photo 3 of 5, no stage tagged, cover photo");
    EXPECT_EQ(accessibleDescription(first->button()), PhotoTile::kHint);
    EXPECT_EQ(first->annotateButton().get_name(), "photo-tile-annotate-0");
    EXPECT_EQ(first->annotateButton().get_tooltip_text(), "Annotate photo 3");
    EXPECT_EQ(accessibleName(first->annotateButton()), "Annotate photo 3");
    EXPECT_NE(find("photo-tile-stage-0"), nullptr);
    EXPECT_EQ(first->stageText(), "Tag stage");
    EXPECT_EQ(accessibleName(tile(1)->button()), "Case photo 4 of 5, no stage tagged");

    controller()->setStage(state().files[0]->path, "post_op");
    controller()->setCaption(state().files[0]->path, "  buccal view ");
    settle();
    EXPECT_EQ(first->stageText(), "Stage tagged") << "no procedure code: the stage's label is not known";
    EXPECT_EQ(accessibleName(first->button()), "Case photo 3 of 5, buccal view, stage: Stage tagged, cover photo");
    for (const char* key : {"photo-card-annotate-0", "photo-card-stage-0", "photo-card-caption-0",
                            "photo-card-rotate-0", "photo-card-view-0", "photo-card-remove-0"})
        EXPECT_NE(find(key), nullptr) << key;
    shot("photo-tiles-labels");
}

TEST_F(PhotoCardTileTest, BytesThatAreNotAnImageShowBothPlaceholders) {
    openCards();
    const std::string text = writeBytes("notes.jpg", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    stagePaths({text});
    ASSERT_TRUE(until([&] {
        return card(0) && card(0)->picture() && card(0)->picture()->shown() == StagedPhotoPicture::Shown::undecodable &&
               tile(0) && tile(0)->picture().shown() == StagedPhotoPicture::Shown::undecodable;
    }));
    auto placeholders = viewtest::findAll(window.get(), UndecodableImagePlaceholder::kKey);
    ASSERT_EQ(placeholders.size(), 2u);
    int compact = 0, full = 0;
    for (auto* w : placeholders) (dynamic_cast<UndecodableImagePlaceholder*>(w)->compact() ? compact : full)++;
    EXPECT_EQ(compact, 1);
    EXPECT_EQ(full, 1);
    EXPECT_TRUE(hasLabel(card(0), "This photo can't be displayed here.\nSave it as JPG or PNG and add it again."));
    EXPECT_TRUE(hasLabel(tile(0), "Can't display"));
    EXPECT_NE(find("photo-card-remove-0"), nullptr) << "every control stays";
    shot("photo-placeholders");
}

TEST_F(PhotoCardTileTest, CropToScreenOnlyWhileScreenCropIsOn) {
    openCards(0, false);
    stageJpegs(1);
    ASSERT_TRUE(until([&] { return card(0) != nullptr; }));
    EXPECT_EQ(find("photo-card-screen-crop-0"), nullptr);
    EXPECT_FALSE(hasLabel(card(0), "Crop"));
}

TEST_F(PhotoCardTileTest, CropToScreenIsOfferedWhileScreenCropIsOn) {
    openCards(0, true);
    stageJpegs(1);
    ASSERT_TRUE(until([&] { return card(0) != nullptr; }));
    auto* crop = find<Gtk::Button>("photo-card-screen-crop-0");
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->get_tooltip_text(), "Crop to screen");
}

TEST_F(PhotoCardTileTest, TheTileDecodesAtTheSizeShownNotTheFullPhoto) {
    openCards();
    const std::string big = writeJpeg("big.jpg", 1600, 1200);
    stagePaths({big});
    ASSERT_TRUE(until([&] { return tile(0) && tile(0)->picture().shown() == StagedPhotoPicture::Shown::image; }));
    EXPECT_GT(tile(0)->picture().decodedWidth(), 0);
    EXPECT_LE(tile(0)->picture().decodedWidth(), 104 * 2 * 2) << "about twice the tile, never 1600";
}

}  // namespace
