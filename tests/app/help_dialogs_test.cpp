/*
 * Tests the support and about dialogs, first on their own and then as opened from the window's
 * commands. A table describes what differs between the two, and most tests loop over it so that
 * both obey the same rules. Standalone dialogs are built with made-up contacts and counting
 * handlers; the window tests use the configured contacts and record the addresses handed to the
 * desktop. Modal behaviour is tested with timers queued before the dialog starts its own event
 * loop. Style is checked twice, as text in the sheets and as colours on the finished widgets.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/help_center.h"
#include "app/help_dialogs.h"
#include "gui_test_support.h"
#include "support/gui/opened_urls.h"

namespace tarvenix::test {

namespace {

// Reserved example names, different from each other, so a swapped site and mail address would show
// up in the results.
const HelpContacts CONTACTS{"help.example.org", "desk@example.org"};

using Builder = std::unique_ptr<QDialog> (*)(QWidget*, const HelpContacts&, const HelpDialogHandlers&);

// What sets the two dialogs apart; everything else about them is checked the same way.
struct DialogCase {
    const char* name;
    // Both builders share this signature, which is what lets the tests loop over the table instead
    // of calling each by name.
    Builder build;
    const char* title;
    QSize size;
    const char* hero;
    // Object names are used both to find the widget and by the style rules, so a renamed widget
    // fails here as well as losing its look.
    const char* hero_title_name;
    const char* hero_title;
    const char* hero_subtitle_name;
    const char* hero_subtitle;
    // Object name expected on the web site button, the one that gets the highlighted style.
    const char* primary;
    QStringList buttons;  // in order: web site, e-mail, close
};

const DialogCase DIALOGS[] = {
    {"support",
     &build_support_info_dialog,
     "Tarvenix Support",
     QSize(640, 430),
     "helpHero",
     "helpTitle",
     "Enterprise Support Center",
     "helpSubtitle",
     "Professional contact and escalation details for Tarvenix operators.",
     "helpPrimary",
     {"Open Website", "Email Support", "Close"}},
    {"about",
     &build_about_dialog,
     "About Tarvenix",
     QSize(720, 520),
     "aboutHero",
     "aboutBrand",
     "Tarvenix",
     "aboutSubtitle",
     "Integrity Operations Center for enterprise desktop recovery and security response.",
     "aboutPrimary",
     {"Visit Website", "Contact Support", "Close"}},
};

// Gives an empty list when the dialog has no button box. The order is that of the child objects,
// not of the screen, where the box arranges buttons by role and platform; compare these as a set.
QList<QPushButton*> buttons_of(QDialog& dialog) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    return box == nullptr ? QList<QPushButton*>{}
                          : dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>();
}

// Matches the exact caption and gives null when there is none. Most callers use the result
// directly, so the caption they pass has to exist in that dialog.
QPushButton* button(QDialog& dialog, const QString& text) {
    for (QPushButton* b : buttons_of(dialog)) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// The label beside a caption in a contact card's grid.
QStringList card_rows(const QFrame* card) {
    // One string per grid row in the form "caption | value | object name". A value label without a
    // name leaves the last part empty, so the string ends in "| ". Each row must hold a label in
    // both columns.
    QStringList rows;
    auto* grid = qobject_cast<QGridLayout*>(card->layout());
    for (int row = 0; row < grid->rowCount(); ++row) {
        auto* caption = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
        rows << caption->text() + " | " + value->text() + " | " + value->objectName();
    }
    return rows;
}

// Renders the widget without needing it on screen. The point lies near the left edge at half
// height, clear of the border and of the centred caption, so it shows the background colour.
QColor pixel_inside(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(12, image.height() / 2);
}

TEST(HelpDialogs, EachDialogHasItsTitleSizeHeroAndButtons) {
    // Outlives each dialog built in the loop. A Qt parent deletes its children, so if it went
    // first the dialog would be deleted once by the parent and again by the unique_ptr.
    QWidget owner;
    for (const DialogCase& c : DIALOGS) {
        SCOPED_TRACE(c.name);
        // Empty handlers are enough here, as no button is pressed.
        auto dialog = c.build(&owner, CONTACTS, {});
        EXPECT_EQ(dialog->windowTitle(), c.title);
        // Read before the dialog is shown, so this is the size set by the builder and not one
        // chosen by a window manager.
        EXPECT_EQ(dialog->size(), c.size);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_FALSE(dialog->windowIcon().isNull());
        auto* outer = qobject_cast<QVBoxLayout*>(dialog->layout());
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->contentsMargins(), QMargins(18, 18, 18, 18));
        EXPECT_EQ(outer->spacing(), 12);

        auto* hero = dialog->findChild<QFrame*>(c.hero);
        ASSERT_NE(hero, nullptr);
        // The hero must be the first item in the layout, not merely somewhere in the dialog; the
        // button box is checked as the last item below.
        EXPECT_EQ(outer->itemAt(0)->widget(), hero);
        EXPECT_EQ(hero->layout()->contentsMargins(), QMargins(18, 16, 18, 16));
        EXPECT_EQ(hero->layout()->spacing(), 4);
        EXPECT_EQ(hero->findChild<QLabel*>(c.hero_title_name)->text(), c.hero_title);
        auto* subtitle = hero->findChild<QLabel*>(c.hero_subtitle_name);
        EXPECT_EQ(subtitle->text(), c.hero_subtitle);
        EXPECT_TRUE(subtitle->wordWrap());

        QStringList texts;
        for (QPushButton* b : buttons_of(*dialog)) {
            texts << b->text();
        }
        // Both lists are sorted because the child order of the buttons is not fixed by the test;
        // the roles checked next tie each caption to its purpose.
        texts.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(texts, expected);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        // The role decides what a click does to the dialog: an action button just reports the
        // click, while a reject button makes the box emit rejected, which the dialog can use to
        // close.
        EXPECT_EQ(box->buttonRole(button(*dialog, c.buttons[0])), QDialogButtonBox::ActionRole);
        EXPECT_EQ(box->buttonRole(button(*dialog, c.buttons[1])), QDialogButtonBox::ActionRole);
        EXPECT_EQ(box->buttonRole(button(*dialog, c.buttons[2])), QDialogButtonBox::RejectRole);
        EXPECT_EQ(button(*dialog, c.buttons[0])->objectName(), c.primary);
        EXPECT_EQ(outer->itemAt(outer->count() - 1)->widget(), box);
    }
}

// The third row ends in "| " because its value has no object name: it is plain guidance, so the
// highlighted contact style must not reach it.
TEST(HelpDialogs, SupportDialogShowsTheContactsAndTheWorkflow) {
    auto dialog = build_support_info_dialog(nullptr, CONTACTS, {});
    auto* card = dialog->findChild<QFrame*>("helpCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(16, 14, 16, 14));
    auto* grid = qobject_cast<QGridLayout*>(card->layout());
    EXPECT_EQ(grid->horizontalSpacing(), 12);
    EXPECT_EQ(grid->verticalSpacing(), 8);
    EXPECT_EQ(card_rows(card),
              (QStringList{
                  "Official Website | help.example.org | helpValue",
                  "Support Email | desk@example.org | helpValue",
                  "Recommended Use | Security incidents, deployment support, platform guidance | ",
              }));
    auto* text = dialog->findChild<QTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(),
              "Support workflow:\n"
              "1. Review detections, quarantine items, and console logs inside the application.\n"
              "2. Export the security summary or console log when escalation is needed.\n"
              "3. Contact Tarvenix using the official website or enterprise support email.\n"
              "\n"
              "This support section is designed for production environments where audit visibility and "
              "clear operator guidance matter.");
    // Order, top to bottom: hero, card, text box (taking the rest), buttons.
    auto* outer = qobject_cast<QVBoxLayout*>(dialog->layout());
    EXPECT_EQ(outer->itemAt(1)->widget(), card);
    EXPECT_EQ(outer->itemAt(2)->widget(), text);
    // Stretch 1 lets the text box take the spare height when the dialog is enlarged.
    EXPECT_EQ(outer->stretch(2), 1);
}

TEST(HelpDialogs, AboutDialogShowsTheOverviewAndTheContacts) {
    auto dialog = build_about_dialog(nullptr, CONTACTS, {});
    // Both cards carry the same object name, so they are told apart by their place in the layout:
    // item 1 is the overview, item 2 the contacts.
    const QList<QFrame*> cards = dialog->findChildren<QFrame*>("aboutCard", Qt::FindDirectChildrenOnly);
    ASSERT_EQ(cards.size(), 2);
    auto* outer = qobject_cast<QVBoxLayout*>(dialog->layout());
    QFrame* overview = qobject_cast<QFrame*>(outer->itemAt(1)->widget());
    QFrame* contacts = qobject_cast<QFrame*>(outer->itemAt(2)->widget());
    ASSERT_TRUE(overview != nullptr && contacts != nullptr);
    // Here the overview card takes the spare height, since it contains the long text.
    EXPECT_EQ(outer->stretch(1), 1);
    EXPECT_EQ(overview->layout()->contentsMargins(), QMargins(16, 14, 16, 14));
    EXPECT_EQ(overview->layout()->spacing(), 8);
    EXPECT_EQ(overview->findChild<QLabel*>("aboutSection")->text(), "Platform Overview");
    auto* text = overview->findChild<QTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(),
              "Tarvenix is an enterprise-focused desktop operations platform designed for file recovery "
              "workflows, system integrity checks, quarantine handling, and professional threat review.\n"
              "\n"
              "Included capabilities:\n"
              "- Folder scanning and repair workflows\n"
              "- Windows system integrity actions using SFC, DISM, and CHKDSK\n"
              "- Dedicated VirusTotal-based antivirus review center\n"
              "- Threat visibility, quarantine operations, and response controls\n"
              "- Exportable reports, console logs, and security summaries");
    // All three rows end in "| ": this dialog leaves its value labels unnamed, unlike the support
    // dialog's contact rows.
    EXPECT_EQ(card_rows(contacts), (QStringList{
                                       "Official Website | help.example.org | ",
                                       "Support Email | desk@example.org | ",
                                       "Application Title | Tarvenix - Integrity Operations Center | ",
                                   }));
}

// A QLabel left on its default format guesses, and would render "<b>host</b>" as bold text. The
// format is therefore checked on all labels, which also covers those that show a contact under
// another caption.
TEST(HelpDialogs, ContactsAreShownAsPlainText) {
    const HelpContacts marked{"<b>host</b>", "<i>a@b</i>"};
    for (const DialogCase& c : DIALOGS) {
        auto dialog = c.build(nullptr, marked, {});
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.name << " " << label->text().toStdString();
        }
    }
}

// The sheet is set once every widget has its name, so each rule reaches its widget even under the themed
// window: the primary button is teal, the dialog dark, the values light blue.
TEST(HelpDialogs, StyleRulesReachTheirWidgetsUnderTheThemedWindow) {
    WindowUnderTest t;
    for (const DialogCase& c : DIALOGS) {
        SCOPED_TRACE(c.name);
        auto dialog = c.build(t.window.get(), CONTACTS, {});
        // Applies the style sheet now. The dialog is never shown, and palette colours read before
        // polishing could still be the inherited ones.
        dialog->ensurePolished();
        EXPECT_EQ(pixel_inside(button(*dialog, c.buttons[0])), QColor("#22c79a"));
        EXPECT_EQ(pixel_inside(button(*dialog, c.buttons[1])), QColor("#17334a"));
        // Four pixels in from the bottom left corner lies inside the 18 pixel margin, where no
        // child widget covers the dialog's own background.
        EXPECT_EQ(dialog->grab().toImage().pixelColor(4, dialog->height() - 4), QColor("#09131d"));
        // Text colour is read from the palette, where the style sheet puts it, because sampling a
        // pixel of a thin, smoothed letter would give a mixed colour.
        EXPECT_EQ(dialog->findChild<QLabel*>(c.hero_title_name)->palette().color(QPalette::WindowText),
                  QColor("#ffffff"));
        EXPECT_EQ(dialog->findChild<QLabel*>(c.hero_subtitle_name)->palette().color(QPalette::WindowText),
                  QColor("#b9d8ea"));
    }
    auto support = build_support_info_dialog(t.window.get(), CONTACTS, {});
    support->ensurePolished();
    for (const QLabel* value : support->findChildren<QLabel*>("helpValue")) {
        EXPECT_EQ(value->palette().color(QPalette::WindowText), QColor("#97e4ff"));
    }
    auto about = build_about_dialog(t.window.get(), CONTACTS, {});
    about->ensurePolished();
    EXPECT_EQ(about->findChild<QLabel*>("aboutSection")->palette().color(QPalette::WindowText),
              QColor("#97e4ff"));
}

// Rules are compared as exact pieces of text, so even a change of spacing in a sheet fails here.
// This covers what the colour test does not sample, such as hover rules, borders, paddings and
// font sizes.
TEST(HelpDialogs, SheetsHoldEachRule) {
    const struct {
        QString sheet;
        QStringList fragments;
    } cases[] = {
        {support_info_style_sheet(),
         {"QDialog { background: #09131d; color: #eef5fb; }", "stop:0 #13304a, stop:1 #1f4d6d",
          "border: 1px solid #2f6488;",
          "QFrame#helpCard { background: #102131; border: 1px solid #284056; border-radius: 14px; }",
          "QLabel#helpTitle { font-size: 24px; font-weight: 700; color: #ffffff; }",
          "QLabel#helpSubtitle { color: #b9d8ea; font-size: 12px; }",
          "QLabel#helpValue { color: #97e4ff; font-size: 13px; font-weight: 700; }", "background: #0b1823;",
          "border-radius: 12px;", "padding: 8px;", "padding: 8px 14px;", "min-height: 30px;",
          "font-weight: 600;", "QPushButton:hover { background: #224662; }",
          "QPushButton#helpPrimary { background: #22c79a; color: #081019; border: 1px solid #1eb58d; }",
          "QPushButton#helpPrimary:hover { background: #2bd7aa; }"}},
        {about_style_sheet(),
         {"QDialog { background: #09131d; color: #eef5fb; }", "stop:0 #10293d, stop:1 #153f5f",
          "border: 1px solid #2b5672;",
          "QFrame#aboutCard { background: #102131; border: 1px solid #284056; border-radius: 14px; }",
          "QLabel#aboutBrand { font-size: 28px; font-weight: 800; color: #ffffff; }",
          "QLabel#aboutSubtitle { color: #b9d8ea; font-size: 12px; }",
          "QLabel#aboutSection { color: #97e4ff; font-size: 13px; font-weight: 700; }",
          "QPushButton#aboutPrimary { background: #22c79a; color: #081019; border: 1px solid #1eb58d; }",
          "QPushButton#aboutPrimary:hover { background: #2bd7aa; }"}},
    };
    for (const auto& c : cases) {
        for (const QString& fragment : c.fragments) {
            EXPECT_TRUE(c.sheet.contains(fragment)) << fragment.toStdString();
        }
    }
    // Names from the support dialog have no widget in the about dialog, so a rule for one would
    // style nothing.
    EXPECT_FALSE(about_style_sheet().contains("helpPrimary"));
}

// Runs `dialog` modally, does `act` once it is up, and tells whether it was still open afterwards.
struct ModalRun {
    bool acted = false;
    // Taken 20 ms after the action, when a close caused by it would have taken effect. Being
    // visible is not enough; the dialog must also still be the active modal one.
    bool open_after_act = false;
};
// exec() blocks until the dialog closes, so all steps are queued beforehand as timers that fire
// inside its event loop: the action at once, then 20 ms later the look at the state followed by
// the close. The dialog is the context object of the timers, so they are dropped if it is
// destroyed first.
ModalRun run_modal(QDialog& dialog, const std::function<void(QDialog&)>& act,
                   const std::function<void(QDialog&)>& then_close) {
    ModalRun run;
    QTimer::singleShot(0, &dialog, [&] {
        act(dialog);
        run.acted = true;
        QTimer::singleShot(20, &dialog, [&] {
            run.open_after_act = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
            then_close(dialog);
        });
    });
    // So a dialog that ignores how it is closed cannot hang the suite.
    QTimer::singleShot(3000, &dialog, [&] { dialog.done(-1); });
    dialog.exec();
    return run;
}

// Each way of closing gets a newly built dialog, giving six runs in all. The action step does
// nothing, so open_after_act shows that the dialog stays up until it is told to close.
TEST(HelpDialogs, CloseEscapeAndTheWindowCloseButtonCloseBothDialogs) {
    const struct {
        const char* how;
        std::function<void(QDialog&)> close;
    } ways[] = {
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Close", [](QDialog& d) { button(d, "Close")->click(); }},
        {"window close", [](QDialog& d) { d.close(); }},
    };
    for (const DialogCase& c : DIALOGS) {
        for (const auto& way : ways) {
            auto dialog = c.build(nullptr, CONTACTS, {});
            const ModalRun run = run_modal(
                *dialog, [](QDialog&) {}, way.close);
            EXPECT_TRUE(run.open_after_act) << c.name << " " << way.how;
            // Rejected is 0, while the time limit in run_modal ends the dialog with -1. A dialog
            // that ignored the key or click therefore fails here instead of looking closed.
            EXPECT_EQ(dialog->result(), QDialog::Rejected) << c.name << " " << way.how;
            EXPECT_FALSE(dialog->isVisible());
        }
    }
}

// Button 0 is the web site and button 1 the mail address, in the order of the table. Escape closes
// the dialog afterwards, so the click under test is the only one that could have ended it early.
TEST(HelpDialogs, WebsiteAndEmailButtonsCallTheirHandlerAndLeaveTheDialogOpen) {
    for (const DialogCase& c : DIALOGS) {
        for (int which = 0; which < 2; ++which) {
            int website = 0;
            int email = 0;
            // The handlers are given in the order web site, e-mail. New counters in each round
            // mean a leftover call cannot carry over.
            auto dialog = c.build(nullptr, CONTACTS, {[&] { ++website; }, [&] { ++email; }});
            const ModalRun run = run_modal(
                *dialog, [&](QDialog& d) { button(d, c.buttons[which])->click(); },
                [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
            SCOPED_TRACE(std::string(c.name) + " " + c.buttons[which].toStdString());
            EXPECT_TRUE(run.open_after_act);
            // One call to its own handler and none to the other, which catches crossed wiring as
            // well as a handler connected twice.
            EXPECT_EQ(website, which == 0 ? 1 : 0);
            EXPECT_EQ(email, which == 1 ? 1 : 0);
        }
    }
}

// The exact addresses are checked with the made-up contacts. The configured ones are tested just
// for their shape, a non-empty host and a mail address with an @, so changing them does not break
// the test.
TEST(HelpDialogs, AddressesAreTheSecureSiteAndMailto) {
    EXPECT_EQ(official_website_url(CONTACTS).toString(), "https://help.example.org");
    EXPECT_EQ(support_email_url(CONTACTS).toString(), "mailto:desk@example.org");
    const HelpContacts configured = configured_help_contacts();
    EXPECT_FALSE(configured.website_host.isEmpty());
    EXPECT_TRUE(configured.support_email.contains('@'));
}

// The names are the keys by which the commands are looked up, the texts are what the operator
// reads. A missing name stops the test before the null action is used.
TEST(HelpCenter, WindowPublishesTheFourCommandsWithTheMenuTexts) {
    WindowUnderTest t;
    const struct {
        const char* name;
        const char* text;
    } commands[] = {
        {"open_official_website", "Official Website"},
        {"open_support_email", "Email Support"},
        {"show_support_info", "Support Information"},
        {"show_about", "About Tarvenix"},
    };
    for (const auto& command : commands) {
        QAction* action = t.window->page_action(command.name);
        ASSERT_NE(action, nullptr) << command.name;
        EXPECT_EQ(action->text(), command.text);
        EXPECT_TRUE(action->isEnabled());
    }
}

TEST(HelpCenter, OpenCommandsHandTheAddressToTheDesktopAndReportNothing) {
    WindowUnderTest t;
    // Collects the addresses that would go to the desktop, web and mail apart. It has to exist
    // before the commands are triggered.
    OpenedUrls opened;
    const HelpContacts contacts = t.window->help_center().contacts();
    // The console may already hold text from construction, so it is compared with its earlier
    // state and not with an empty string.
    const QString console_before = t.console();
    t.window->page_action("open_official_website")->trigger();
    t.window->page_action("open_support_email")->trigger();
    EXPECT_EQ(opened.urls, QStringList{"https://" + contacts.website_host});
    EXPECT_EQ(opened.mails, QStringList{"mailto:" + contacts.support_email});
    EXPECT_TRUE(t.prompts->shown.empty());
    EXPECT_EQ(t.console(), console_before);
}

TEST(HelpCenter, DialogsRunThroughThePromptObjectOwnedByTheWindow) {
    WindowUnderTest t;
    QList<QWidget*> owners;
    // Runs while a dialog is being shown, the one moment at which it exists as a child of the
    // window. The search covers direct children only, so finding one at all shows that the window
    // owns it.
    t.prompts->on_shown = [&](const ScriptedPrompts::Shown&) {
        for (QDialog* d : t.window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
            owners << d->parentWidget();
        }
    };
    t.window->page_action("show_support_info")->trigger();
    t.window->page_action("show_about")->trigger();
    ASSERT_EQ(t.prompts->shown.size(), 2u);
    EXPECT_EQ(t.prompts->shown[0].kind, ScriptedPrompts::Kind::Dialog);
    EXPECT_EQ(t.prompts->shown[0].title, "Tarvenix Support");
    EXPECT_EQ(t.prompts->shown[1].title, "About Tarvenix");
    // Without this the loop below would pass on an empty list.
    EXPECT_FALSE(owners.isEmpty());
    for (QWidget* owner : owners) {
        EXPECT_EQ(owner, t.window.get());
    }
    // Each dialog is discarded once it closes.
    EXPECT_TRUE(t.window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).isEmpty());
}

// Covers the two action buttons of each dialog with the real wiring between the help centre and
// the desktop. Each case expects one address in one list and nothing in the other.
TEST(HelpCenter, DialogButtonsOpenTheRightAddressesAndLeaveTheDialogOpen) {
    WindowUnderTest t;
    OpenedUrls opened;
    HelpCenter& help = t.window->help_center();
    const QString site = "https://" + help.contacts().website_host;
    const QString mail = "mailto:" + help.contacts().support_email;
    const struct {
        const char* action;
        const char* button;
        QStringList urls;
        QStringList mails;
    } cases[] = {
        {"show_support_info", "Open Website", {site}, {}},
        {"show_support_info", "Email Support", {}, {mail}},
        {"show_about", "Visit Website", {site}, {}},
        {"show_about", "Contact Support", {}, {mail}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.button);
        // The recorder is shared by all four cases, so it is emptied before each.
        opened.urls.clear();
        opened.mails.clear();
        bool still_open = false;
        // Takes the place of the normal modal run: the dialog is shown without blocking, the
        // button is clicked, and pending events are handled so that any close has taken effect
        // before the state is read. It then closes the dialog itself, since nobody else will.
        help.set_run_dialog([&](QDialog& dialog) {
            dialog.show();
            button(dialog, c.button)->click();
            QApplication::processEvents();
            still_open = dialog.isVisible() && dialog.result() == 0;
            button(dialog, "Close")->click();
        });
        // The replaced runner is called during trigger(), so still_open and the recorded addresses
        // are complete when this returns.
        t.window->page_action(c.action)->trigger();
        EXPECT_TRUE(still_open);
        EXPECT_EQ(opened.urls, c.urls);
        EXPECT_EQ(opened.mails, c.mails);
    }
}

}  // namespace
}  // namespace tarvenix::test
