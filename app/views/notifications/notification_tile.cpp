#include "app/views/notifications/notification_tile.h"

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/calibration_paths.h"
#include "app/config/router/records/articles.h"
#include "app/config/router/records/cases.h"
#include "app/config/router/records/chats.h"
#include "app/config/router/records/spaces.h"
#include "app/config/router/records/users.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/models/notification/veska_reminder_copy.h"
#include "app/models/postable/article_model.h"
#include "app/models/postable/text_post_model.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/date_utils.h"
#include "app/views/postable/text_post_detail_dialog.h"
#include "app/views/shared/user/user_tile.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_avatar.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

std::string trimmedNotificationText(const std::string& s) { return platform::asciiTrim(s); }

void ensureTileStyles() {
    installScreenStyleOnce("notification-tile",
        ".notification-tile { background-color: @surface_container_high; border-radius: 12px; "
        "box-shadow: 0 1px 1px alpha(@outline_variant, 0.5); padding: 12px; }\n"
        ".notification-tile .notification-title { font-size: 13px; font-weight: 500; }\n"
        ".notification-tile .notification-subtitle { font-size: 12px; opacity: 0.8; }\n"
        ".notification-tile .notification-time { font-size: 12px; opacity: 0.7; }\n"
        ".notification-unread-dot { background-color: @primary; border-radius: 5px; min-width: 10px; "
        "min-height: 10px; }\n"
        ".notification-type-badge { background-color: @primary; border-radius: 7px; min-width: 14px; "
        "min-height: 14px; }\n"
        ".notification-type-badge .m-icon { color: @on_primary; }\n");
}

void pushNotificationLocation(Gtk::Widget& context, const NotificationTarget& target) {
    platform::Router* router = platform::routerOf(context);
    if (!router) return;
    if (target.go)
        router->go(target.location);
    else
        router->push(target.location).ignore();
}

// The liked post and the text post are looked up first: what they are
// decides the page.
platform::Future<void> openLookedUpPost(Gtk::Widget* context, platform::WidgetLifetime::Token alive,
                                        platform::ProviderContainer* container, NotificationModel n) {
    PostablePtr post;
    if (!n.referenceId.empty()) {
        try {
            auto repository = platform::read(*container, postableRepositoryProvider);
            auto reading = repository->getPostableById(n.referenceId);
            post = co_await std::move(reading);
        } catch (...) {
            post = nullptr;
        }
    }
    if (!alive) co_return;
    if (n.type == NotificationType::like) {
        if (post && dynamic_cast<const ArticleModel*>(post.get())) {
            ArticlePageRoute r;
            r.articleId = n.referenceId;
            pushNotificationLocation(*context, {r.location()});
        } else {
            CaseDetailPageRoute r;
            r.caseId = n.referenceId;
            pushNotificationLocation(*context, {r.location()});
        }
        co_return;
    }
    if (!post) {
        platform::SnackbarHost* host = platform::SnackbarHost::of(*context);
        if (!host) host = platform::SnackbarHost::root();
        if (host) {
            platform::SnackbarOptions o;
            o.message = "This post is no longer available.";
            o.duration = std::chrono::seconds(4);
            host->showSnackbar(std::move(o));
        }
        co_return;
    }
    if (post->spaceId() && !post->spaceId()->empty()) {
        SpaceDetailPageRoute r;
        r.spaceId = *post->spaceId();
        pushNotificationLocation(*context, {r.location()});
    } else if (dynamic_cast<const ArticleModel*>(post.get())) {
        ArticlePageRoute r;
        r.articleId = post->id();
        pushNotificationLocation(*context, {r.location()});
    } else if (auto* text = dynamic_cast<const TextPostModel*>(post.get())) {
        auto showing = TextPostDetailDialog::show(*context, *text);
        co_await std::move(showing);
    } else {
        CaseDetailPageRoute r;
        r.caseId = post->id();
        pushNotificationLocation(*context, {r.location()});
    }
}

platform::Future<void> answerNotificationRequest(UserRelationshipsController& c, std::string sender, bool accept,
                                                std::shared_ptr<bool> done) {
    auto answering = accept ? c.acceptConnectRequest(sender) : c.declineConnectRequest(sender);
    co_await std::move(answering);
    *done = true;
}

}  // namespace

void notificationSnack(Gtk::Widget& context, const std::string& text, bool error) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(context);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions o;
    o.message = text;
    o.duration = error ? std::chrono::seconds(3) : std::chrono::seconds(2);
    if (error) o.colorRole = "danger";
    host->showSnackbar(std::move(o));
}

std::string notificationTitleLine(const NotificationModel& n, const std::string& senderName) {
    if (n.type == NotificationType::veskaDigest) {
        std::string subject = trimmedNotificationText(n.subject.value_or(""));
        return subject.empty() ? veskaReminderCopy(n.referenceId).title : subject;
    }
    return trimmedNotificationText(trimmedNotificationText(senderName) + " " + std::string(n.type.actionText()));
}

std::string notificationTypeIcon(NotificationType type) {
    switch (type) {
        case NotificationType::casePost: return "notifications_active";
        case NotificationType::caseComment:
        case NotificationType::articleComment: return "comment";
        case NotificationType::caseLike:
        case NotificationType::articleLike:
        case NotificationType::like: return "favorite";
        case NotificationType::articlePost: return "report";
        case NotificationType::textPost:
        case NotificationType::directMessage: return "message";
        case NotificationType::follow:
        case NotificationType::followBack: return "person";
        case NotificationType::connectRequest: return "person_add";
        case NotificationType::connectAccept: return "person_add_alt";
        case NotificationType::addedToChatGroup:
        case NotificationType::spaceJoinRequest: return "group_add";
        case NotificationType::groupChatMessage: return "group";
        case NotificationType::spaceJoinRequestApproved: return "how_to_reg";
        case NotificationType::spaceJoinRequestDenied: return "person_off_outlined";
        case NotificationType::spaceMemberJoined: return "person_add_alt_1";
        case NotificationType::orgSeatsFull: return "event_seat";
        case NotificationType::cbdeFeedback: return "grading";
        case NotificationType::cbdeSubmission: return "assignment_turned_in";
        case NotificationType::cbdeCalibrationInvite: return "balance_outlined";
        case NotificationType::jobInterest: return "work_outline";
        case NotificationType::weeklyDigest: return "event_note_outlined";
        case NotificationType::veskaDigest: return "alarm";
        default: return "notifications";
    }
}

std::optional<NotificationTarget> notificationTapTarget(const NotificationModel& n) {
    auto caseAt = [](const std::string& id, bool feedback) {
        CaseDetailPageRoute r;
        r.caseId = id;
        if (feedback) r.showFeedback = true;
        return NotificationTarget{r.location()};
    };
    auto spaceAt = [](const std::optional<std::string>& id) -> std::optional<NotificationTarget> {
        if (!id || id->empty()) return std::nullopt;
        SpaceDetailPageRoute r;
        r.spaceId = *id;
        return NotificationTarget{r.location()};
    };
    auto profileOf = [](const std::string& uid) {
        PublicProfilePageRoute r;
        r.uid = uid;
        return NotificationTarget{r.location()};
    };
    switch (n.type) {
        case NotificationType::casePost:
        case NotificationType::caseComment:
        case NotificationType::caseLike:
        case NotificationType::cbdeSubmission: return caseAt(n.referenceId, false);
        case NotificationType::cbdeFeedback: return caseAt(n.referenceId, true);
        case NotificationType::articlePost:
        case NotificationType::articleComment:
        case NotificationType::articleLike: {
            ArticlePageRoute r;
            r.articleId = n.referenceId;
            return NotificationTarget{r.location()};
        }
        case NotificationType::textPost: return spaceAt(n.secReferenceId);
        case NotificationType::follow:
        case NotificationType::followBack:
        case NotificationType::connectAccept:
        case NotificationType::jobInterest:
        case NotificationType::connectRequest: return profileOf(n.senderId);
        case NotificationType::addedToChatGroup:
        case NotificationType::directMessage:
        case NotificationType::groupChatMessage: {
            MessagesPageRoute r;
            r.chatId = n.referenceId;
            return NotificationTarget{r.location()};
        }
        case NotificationType::spaceJoinRequest:
        case NotificationType::spaceJoinRequestApproved:
        case NotificationType::spaceJoinRequestDenied: return spaceAt(n.secReferenceId);
        case NotificationType::spaceMemberJoined: return spaceAt(n.referenceId);
        case NotificationType::orgSeatsFull: return NotificationTarget{OrganizationMembershipsPageRoute{}.location()};
        case NotificationType::cbdeCalibrationInvite:
            if (n.referenceId.empty()) return std::nullopt;
            return NotificationTarget{CalibrationPaths::round(n.referenceId)};
        case NotificationType::weeklyDigest: return NotificationTarget{"/", true};
        case NotificationType::veskaDigest: return NotificationTarget{"/settings/credentials"};
        default: return std::nullopt;
    }
}

void openNotificationTarget(Gtk::Widget& context, platform::WidgetLifetime::Token alive,
                            platform::ProviderContainer& container, const NotificationModel& n) {
    if (n.type == NotificationType::connectRequest)
        platform::bestEffort("relationships reload", [&] {
            platform::notifier(container, currentUserControllerProvider)->reloadRelationships().ignore();
        });
    const bool lookedUp = n.type == NotificationType::like ||
                          (n.type == NotificationType::textPost && (!n.secReferenceId || n.secReferenceId->empty()));
    if (lookedUp) {
        openLookedUpPost(&context, alive, &container, n).ignore();
    } else if (const std::optional<NotificationTarget> target = notificationTapTarget(n)) {
        pushNotificationLocation(context, *target);
    }
}

NotificationTile::NotificationTile(platform::ProviderContainer& container, std::shared_ptr<InlineConnectMemory> memory)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), memory_(std::move(memory)) {
    ensureTileStyles();
    get_style_context()->add_class("notification-tile");
    main_.set_relief(Gtk::RELIEF_NONE);
    main_.set_hexpand(true);
    main_.signal_clicked().connect([this] { open(); });
    avatarHost_.set_valign(Gtk::ALIGN_START);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.set_lines(2);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.get_style_context()->add_class("notification-title");
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.set_lines(2);
    subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle_.get_style_context()->add_class("notification-subtitle");
    subtitle_.set_no_show_all(true);
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
    mainBox_.set_halign(Gtk::ALIGN_START);
    mainBox_.pack_start(avatarHost_, Gtk::PACK_SHRINK);
    mainBox_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    main_.add(mainBox_);
    row_.pack_start(main_, Gtk::PACK_EXPAND_WIDGET);

    overflow_.set_relief(Gtk::RELIEF_NONE);
    overflow_.add(*Gtk::make_managed<MIcon>("more_vert", 18));
    overflow_.set_tooltip_text("More");
    a11y::setName(overflow_, "More");
    auto* menu = Gtk::make_managed<Gtk::Menu>();
    auto* remove = Gtk::make_managed<Gtk::MenuItem>("Delete notification");
    remove->set_name("delete");
    remove->signal_activate().connect([this] { confirmClear(); });
    menu->append(*remove);
    menu->show_all();
    overflow_.set_popup(*menu);
    dot_.get_style_context()->add_class("notification-unread-dot");
    dot_.set_halign(Gtk::ALIGN_CENTER);
    dot_.set_size_request(10, 10);
    dot_.set_no_show_all(true);
    time_.get_style_context()->add_class("notification-time");
    side_.pack_start(overflow_, Gtk::PACK_SHRINK);
    side_.pack_start(dot_, Gtk::PACK_SHRINK);
    side_.pack_start(time_, Gtk::PACK_SHRINK);
    row_.pack_start(side_, Gtk::PACK_SHRINK);
    pack_start(row_, Gtk::PACK_SHRINK);
    inline_.set_no_show_all(true);
    pack_start(inline_, Gtk::PACK_SHRINK);
    show_all();
}

NotificationTile::~NotificationTile() {
    sender_.close();
    subtitleWatch_.close();
    status_.close();
}

void NotificationTile::bind(const NotificationModel& n) {
    const bool sameRow = n.id == notification_.id && n.senderId == notification_.senderId;
    notification_ = n;
    set_name("notification-tile-" + n.id);
    overflow_.set_name("notification_overflow_" + n.id);
    inline_.set_name("inline-actions-" + n.id);
    dot_.set_visible(!n.isRead);
    time_.set_text(formatShortDate(n.createdAt));
    if (!sameRow) {
        senderName_ = "Unknown User";
        sender_.close();
        sender_ = platform::listen(
            container_, userByIdProvider(n.senderId),
            [this](const auto*, const std::optional<UserModel>& user) {
                senderName_ = user ? user->displayName() : "Unknown User";
                showSender();
            },
            true);
    }
    showSender();
    showInlineActions();
}

void NotificationTile::showSender() {
    for (Gtk::Widget* child : avatarHost_.get_children()) platform::discardChild(avatarHost_, *child);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    MAvatar::Params params;
    params.name = senderName_ == "Unknown User" ? std::string() : senderName_;
    params.size = 44;
    params.excludeSemantics = true;
    overlay->add(*Gtk::make_managed<MAvatar>(params));
    auto* badge = Gtk::make_managed<Gtk::Box>();
    badge->get_style_context()->add_class("notification-type-badge");
    badge->set_halign(Gtk::ALIGN_END);
    badge->set_valign(Gtk::ALIGN_END);
    auto* icon = Gtk::make_managed<MIcon>(notificationTypeIcon(notification_.type), 8);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    icon->set_hexpand(true);
    badge->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
    overlay->add_overlay(*badge);
    avatarHost_.pack_start(*overlay, Gtk::PACK_SHRINK);
    avatarHost_.show_all();
    title_.set_text(notificationTitleLine(notification_, senderName_));
    showSubtitle();
}

void NotificationTile::showSubtitle() {
    subtitleWatch_.close();
    NotificationSubtitleKey key{notification_.referenceId, notification_.secReferenceId, senderName_,
                                notification_.type};
    subtitleWatch_ = platform::listen(
        container_, notificationSubtitleProvider(key),
        [this](const auto*, const platform::AsyncValue<std::string>& text) {
            if (text.hasError()) {
                subtitle_.hide();
            } else if (text.isLoading() && !text.hasValue()) {
                subtitle_.set_text("Loading...");
                subtitle_.show();
            } else if (const std::string* s = text.valueOrNull(); s && !s->empty()) {
                subtitle_.set_text(*s);
                subtitle_.show();
            } else {
                subtitle_.hide();
            }
            a11y::setName(main_, accessibleText());
        },
        true);
    a11y::setName(main_, accessibleText());
}

std::string NotificationTile::accessibleText() const {
    std::string text = title_.get_text();
    if (subtitle_.get_visible() && !subtitle_.get_text().empty() && subtitle_.get_text() != "Loading...")
        text += ", " + std::string(subtitle_.get_text());
    if (!notification_.isRead) text += ", unread";
    return text;
}

void NotificationTile::open() {
    const NotificationModel n = notification_;
    openNotificationTarget(*this, lifetime_.token(), container_, n);
    if (!n.isRead)
        platform::notifier(container_, notificationsControllerProvider)->markNotificationAsRead(n.id).ignore();
}

void NotificationTile::confirmClear() {
    platform::ConfirmationOptions o;
    o.title = "Delete notification";
    o.message = "This will permanently delete this notification. This action cannot be undone.";
    o.confirmLabel = "Delete";
    o.destructive = true;
    platform::WidgetLifetime::Token alive = lifetime_.token();
    const std::string id = notification_.id;
    platform::ProviderContainer* container = &container_;
    // The snackbars go to the list's host, which outlives a recycled row.
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    Gtk::Widget* anchor = host ? static_cast<Gtk::Widget*>(host) : static_cast<Gtk::Widget*>(this);
    auto asked = platform::showConfirmationDialog(*this, o);
    asked.onResult([alive, id, container, anchor](const bool* yes, std::exception_ptr) {
        if (!yes || !*yes || !alive) return;
        auto clearing = platform::notifier(*container, notificationsControllerProvider)->clearNotification(id);
        clearing.onResult([alive, anchor](const std::monostate*, std::exception_ptr e) {
            if (!e) {
                if (alive) notificationSnack(*anchor, "Notification deleted", false);
                return;
            }
            logUiError(e, "NotificationTile.clear");
            if (alive)
                notificationSnack(*anchor,
                                  userMessageFor(e, "Couldn't delete the notification. Please try again."), true);
        });
    });
}

// The row keeps out of show_all (nothing shows until it has content), so
// its content is shown here.
void NotificationTile::showInlineRow() {
    for (Gtk::Widget* child : inline_.get_children()) child->show_all();
    inline_.show();
}

void NotificationTile::showInlineActions() {
    status_.close();
    for (Gtk::Widget* child : inline_.get_children()) platform::discardChild(inline_, *child);
    inline_.hide();
    const NotificationType type = notification_.type;
    if (type != NotificationType::connectRequest && type != NotificationType::connectAccept) return;
    status_ = platform::listen(
        container_, connectionStatusProvider(notification_.senderId),
        [this](const auto*, const ConnectionStatus& status) {
            for (Gtk::Widget* child : inline_.get_children()) platform::discardChild(inline_, *child);
            inline_.hide();
            const InlineConnectFlags flags = (*memory_)[notification_.id];
            const bool request = notification_.type == NotificationType::connectRequest;
            if (flags.busy || flags.declined) return;
            auto connectedRow = [this](const std::string& label) {
                if (!label.empty()) {
                    inline_.pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
                    inline_.pack_start(*Gtk::make_managed<Gtk::Label>("\u00b7"), Gtk::PACK_SHRINK);
                }
                auto* message = Gtk::make_managed<Gtk::Button>();
                message->set_name("notification_action_message");
                message->set_relief(Gtk::RELIEF_NONE);
                auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
                content->pack_start(*Gtk::make_managed<MIcon>("chat_bubble_outline", 18), Gtk::PACK_SHRINK);
                content->pack_start(*Gtk::make_managed<Gtk::Label>("Message"), Gtk::PACK_SHRINK);
                message->add(*content);
                message->set_size_request(48, 48);
                a11y::setName(*message, "Message");
                const std::string sender = notification_.senderId;
                message->signal_clicked().connect([this, sender] {
                    const auto me = platform::read(container_, currentUserControllerProvider);
                    const std::optional<UserModel>* user = me.valueOrNull();
                    if (user && *user) openDirectMessage(*this, container_, **user, sender);
                });
                inline_.pack_start(*message, Gtk::PACK_SHRINK);
                showInlineRow();
            };
            if (request && flags.accepted) {
                connectedRow("You're connected");
            } else if (request && (status == ConnectionStatus::incomingPending ||
                                   status == ConnectionStatus::mutualPending)) {
                auto* actions =
                    Gtk::make_managed<ConnectRequestActions>([this] { answer(true); }, [this] { answer(false); });
                inline_.pack_start(*actions, Gtk::PACK_EXPAND_WIDGET);
                showInlineRow();
            } else if (!request && status == ConnectionStatus::connected) {
                connectedRow("");
            }
        },
        true);
}

void NotificationTile::answer(bool accept) {
    const std::string id = notification_.id;
    const std::string sender = notification_.senderId;
    (*memory_)[id].busy = true;
    showInlineActions();
    platform::bestEffort("connect answer breadcrumb", [&] {
        SentryService::instance().captureUIEvent(accept ? "AcceptConnectRequestButtonPressed"
                                                        : "DeclineConnectRequestButtonPressed");
    });
    auto done = std::make_shared<bool>(false);
    RelationshipAction action = [sender, accept, done](UserRelationshipsController& c) {
        return answerNotificationRequest(c, sender, accept, done);
    };
    auto running = runRelationshipAction(*this, container_, std::move(action),
                                         accept ? "Could not accept the request. Try again."
                                                : "Could not decline the request. Try again.");
    platform::WidgetLifetime::Token alive = lifetime_.token();
    std::shared_ptr<InlineConnectMemory> memory = memory_;
    running.onResult([this, alive, memory, id, accept, done](const std::monostate*, std::exception_ptr) {
        InlineConnectFlags& flags = (*memory)[id];
        flags.busy = false;
        if (*done) (accept ? flags.accepted : flags.declined) = true;
        if (alive && notification_.id == id) showInlineActions();
    });
}

}  // namespace quorvane
