// The FAQ: short answers, in paragraphs, to what members ask most.
#include "app/content/help/help_content.h"

namespace quorvane {

namespace {

HelpArticle Q(std::string id, std::string title, std::string summary, std::vector<std::string> paragraphs,
              std::vector<HelpPlatformNote> notes = {}) {
    HelpArticle a;
    a.id = std::move(id);
    a.title = std::move(title);
    a.summary = std::move(summary);
    a.paragraphs = std::move(paragraphs);
    a.platformNotes = std::move(notes);
    return a;
}

}  // namespace

std::vector<HelpSection> makeFaqSections() {
    const std::string support = HelpContent::supportEmail();
    return {
        {"faq-accounts", "Accounts and invitations", "Getting in, and what to do when you cannot.",
         {
             Q("faq-why-invite-only", "Why can I not just sign up?",
               "Quorvane is for dental professionals, so every account starts with an invitation.",
               {"Every member is a dentist, a dental student or someone working with them, and colleagues vouch for "
                "each other by inviting. That keeps the cases among professionals.",
                "If nobody you know is a member yet, apply for access from the sign-in page; we check applications "
                "by hand."}),
             Q("faq-invite-expired", "My invitation link says it is expired or already used",
               "An invitation works once and for a limited time.",
               {"An invitation link is spent once an account has been made with it, and it stops working after a "
                "while even when unused.",
                "If you already made your account, sign in on the sign-in page with the invited address.",
                "Otherwise ask the person who invited you to send a new invitation, or write to " + support + "."}),
             Q("faq-already-have-account", "I opened an invitation and it says I already have an account",
               "The invited address already belongs to an account.",
               {"Someone invited an address that already has an account, perhaps one you made a while ago.",
                "Sign in with that address. If you do not know the password, select Forgot password? on the sign-in "
                "page."}),
             Q("faq-email-domain", "Can I join with my personal email address?",
               "Yes, when the invitation was sent to it.",
               {"You join with the address your invitation was sent to, whatever its domain.",
                "Some schools and practices invite only their own addresses; ask the person who invited you to use "
                "another one if you prefer.",
                "You can add another address to your account later in Settings."}),
             Q("faq-reset-link-expired", "How long is a password reset link good for?",
               "A reset link works once and for a short time.",
               {"A reset link is good for one hour and for one use.",
                "Asking for a new link makes the older ones stop working.",
                "If the link has expired, ask for a new one from the sign-in page."}),
             Q("faq-forgot-email", "I do not remember which email my account uses",
               "Write to us and we will help you find it.",
               {"Try the addresses your invitations usually go to. If none works, write to " + support +
                " from an address you use, with your name and practice, and we will find your account."}),
         }},
        {"faq-privacy", "Privacy and patient information", "What Quorvane expects of you, and what it does not do for you.",
         {
             Q("faq-phi-principle", "Can I post patient photos?",
               "Yes, when nothing in them identifies the patient.",
               {"Clinical photos are what cases are made of, and you may post them when the patient cannot be "
                "recognised from them.",
                "Leave out faces, names, charts, dates of birth, appointment cards and anything written on models.",
                "Crop intraoral photos so that only the teeth and tissues you are showing remain.",
                "Each case asks you to confirm this before it is posted.",
                "Your practice's and your country's rules on patient consent apply as well."}),
             Q("faq-auto-deidentification", "Does Quorvane remove identifying details from my photos for me?",
               "It removes file details, but you remain responsible for what the photo shows.",
               {"Every photo leaves your computer without its file details: the time, the place and the camera are "
                "removed before upload.",
                "Quorvane may point out a photo that seems to show a name tag or a face, but it cannot catch "
                "everything.",
                "What the photo itself shows is up to you. Check each photo before you post it.",
                "If you spot identifying detail in a posted case, edit the case or delete the photo at once."}),
             Q("faq-who-sees-my-case", "Who can see a case I post?", "Your colleagues, or the members of your spaces.",
               {"A case shared with colleagues is seen by the members you are connected with.",
                "A case shared to a space is seen by that space's members, and in a public space by every signed-in "
                "member.",
                "Nobody outside Quorvane sees your cases unless you export a card and share it."}),
             Q("faq-veska-privacy", "What happens to what I type to Veska?",
               "It is used to answer you, and is not shown to anyone else.",
               {"Veska receives the case you ask about and what you type, so that it can answer.",
                "Your conversations are not shown to other members and are not used to build profiles of you.",
                "Do not type patient names or other identifying details into a question."}),
         }},
        {"faq-platforms", "Platforms and availability", "Where you can run Quorvane today.",
         {
             Q("faq-where-can-i-get-it", "Where can I get Quorvane?",
               "On the desktop, in a browser, and on phones.",
               {"This desktop application runs on Linux.",
                "Quorvane also runs in a browser and as an app for iPhone and Android phones.",
                "One account works everywhere: sign in with the same e-mail address and password.",
                "Cases, spaces and notifications are the same wherever you sign in."},
               {HelpPlatformNote{"All platforms", "A draft stays on the device where you started it."}}),
             Q("faq-feature-differences", "Does everything work the same on every platform?",
               "Almost: a few features depend on the device.",
               {"Reading, posting, commenting and spaces work the same everywhere.",
                "Taking photos with a camera, and signing in with a fingerprint or face, need a phone.",
                "Where a step differs between platforms, the guide says so under the step."}),
             Q("faq-cloud-files", "Can I add a photo from Files, iCloud Drive or Google Drive?",
               "Yes, once the photo is on this computer.",
               {"A synced folder is an ordinary folder to Quorvane: choose the photo in the file dialog.",
                "Let the photo finish downloading first; a photo that is only online cannot be read.",
                "The guide article on adding photos from synced folders walks through it."}),
             Q("faq-notifications-off", "I turned notifications down and want them back",
               "Turn them on again in Settings.",
               {"Open Settings, then Notifications, and choose what you want to hear about.",
                "While Quorvane is open, new notifications show in the side rail's count.",
                "If you dismissed the request to show notifications, the settings page offers it again."}),
         }},
        {"faq-data", "Your data", "Getting it out, and closing the account.",
         {
             Q("faq-delete-account", "How do I delete my account?", "From Settings, in a few steps.",
               {"Open Settings, then Account, and select Delete account. You confirm with your password.",
                "Your profile and your cases are removed; comments you left on others' cases are kept without your "
                "name.",
                "Deleting cannot be undone."}),
             Q("faq-export-data", "Can I export my cases?", "You can export each case as a card.",
               {"Open a case, select Share and then Export card to save it as an image.",
                "For a copy of everything in your account, write to " + support + " from your account's address.",
                "We send the copy to that address within 30 days."}),
             Q("faq-leaving-a-space", "If I leave a space, what happens to cases I shared there?",
               "They stay in the space unless you remove them.",
               {"Cases you shared to a space stay there after you leave, so the discussion under them is not lost.",
                "To take a case out of the space, open it, select Share, then Manage sharing, before or after you "
                "leave."}),
         }},
        {"faq-support", "Getting help", "Reaching a person, and telling us what to build.",
         {
             Q("faq-contact-support", "How do I contact support?", "Report a bug from the app, or write to us.",
               {"The fastest way is the round button in the bottom-right corner: choose Report a bug. The report "
                "carries what we need to look into it.",
                "You can also write to " + support + ".",
                "A person answers every message, usually within two working days."}),
             Q("faq-where-see-changes", "Where do I see what changed?", "The roadmap page has the changelog.",
               {"Open the roadmap from the profile menu. Under the roadmap, the changelog lists every release, newest "
                "first.",
                "The roadmap itself shows what we are building now, what comes next and what we are weighing."}),
             Q("faq-request-feature", "How do I ask for a feature?", "Vote on the roadmap, or send a request.",
               {"On the roadmap, vote for the features you want most; votes help us decide.",
                "If what you need is not there, select the round button in the bottom-right corner and choose "
                "Request a feature."}),
         }},
    };
}

}  // namespace quorvane
