// The drawn view: the application object, the windows of the running dialogs and
// message boxes.
#include "DrawnView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "Internal.h"
#include "mfc_view.h"

namespace mfc_view {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The platforms to try, in order; "minimal" last, so that a display that cannot be
// opened leaves no window system rather than ending the process.
std::string platforms() {
    std::string chosen = environment("QT_QPA_PLATFORM");
    if (chosen.empty()) {
        if (!environment("WAYLAND_DISPLAY").empty()) {
            chosen = "wayland";
        }
        if (!environment("DISPLAY").empty()) {
            chosen += chosen.empty() ? "xcb" : ";xcb";
        }
    }
    return chosen.empty() ? chosen : chosen + ";minimal";
}

// Qt's messages while the application is made, kept: a display that cannot be opened
// is told once, by the reason the view gives, not by Qt's lines besides.
std::vector<std::string>& startMessages() {
    static std::vector<std::string> messages;
    return messages;
}
void keepStartMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    startMessages().push_back(text.toStdString());
}

// A start message that tells of a choice Qt made and asks nothing of the person: without
// XDG_RUNTIME_DIR (a root shell, a kiosk's session) Qt makes and uses its own runtime
// folder. A successful run prints nothing on stderr.
bool isNotice(const std::string& message) {
    return message.rfind("QStandardPaths: XDG_RUNTIME_DIR not set", 0) == 0;
}

struct Application {
    std::mutex lock;
    bool tried = false;
    std::thread::id owner;
    DrawnView* view = nullptr;
    std::string failure;
};

Application& application() {
    static Application a;
    return a;
}

}  // namespace

DrawnView* DrawnView::forThisThread(std::string& why) {
    Application& a = application();
    std::lock_guard<std::mutex> guard(a.lock);
    if (!a.tried) {
        a.tried = true;
        const std::string list = platforms();
        if (QCoreApplication::instance() == nullptr && list.empty()) {
            a.failure = "no display and no test driver";
        } else {
            if (QCoreApplication::instance() == nullptr) {
                static int argc = 3;
                static std::string platformArgument;
                platformArgument = list;
                // The program's name: the title of the message boxes without one.
                static std::string programName = program_invocation_short_name;
                static char option[] = "-platform";
                static char* argv[] = {programName.data(), option, platformArgument.data(),
                                       nullptr};
                const QtMessageHandler previous = qInstallMessageHandler(keepStartMessage);
                new QApplication(argc, argv);  // kept for the process
                qInstallMessageHandler(previous);
            }
            const bool opened = QGuiApplication::platformName() != "minimal";
            for (const std::string& message : startMessages()) {
                if (opened && !isNotice(message)) {
                    qWarning("%s", message.c_str());  // as Qt would have shown them
                }
            }
            if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
                a.failure = "the host's application object draws no widgets";
            } else if (!opened) {
                a.failure = "the display could not be opened";
                if (!startMessages().empty()) {
                    a.failure += " (" + startMessages().front() + ")";
                }
            } else {
                a.owner = std::this_thread::get_id();
                a.view = new DrawnView();  // kept for the process
            }
        }
    }
    if (a.view == nullptr) {
        why = a.failure;
        return nullptr;
    }
    if (a.owner != std::this_thread::get_id()) {
        why = "the drawn dialogs run on another thread";
        return nullptr;
    }
    return a.view;
}

DialogWindow& DrawnView::window(CDialog& dialog) {
    auto it = m_windows.find(&dialog);
    if (it == m_windows.end()) {
        // Over the dialog that opened it, which stays drawn but takes no input.
        QWidget* parent = nullptr;
        for (const CDialog* running : m_order) {
            if (running == &dialog) {
                break;
            }
            if (DialogWindow* outer = windowOf(*running)) {
                parent = outer;
            }
        }
        it = m_windows.emplace(&dialog, std::make_unique<DialogWindow>(*this, dialog, parent))
                 .first;
    }
    return *it->second;
}

DialogWindow* DrawnView::windowOf(const CDialog& dialog) const {
    auto it = m_windows.find(&dialog);
    return it != m_windows.end() ? it->second.get() : nullptr;
}

void DrawnView::opened(CDialog& dialog) {
    m_order.push_back(&dialog);
    syncAll();  // the dialog that opens this one shows its latest state beneath it
}

void DrawnView::closed(CDialog& dialog, INT_PTR) {
    m_windows.erase(&dialog);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), &dialog), m_order.end());
    activateInnermost();
}

void DrawnView::activateInnermost() {
    // Without a window manager nobody gives the keyboard back to the window beneath a
    // closed one: it stays with the root window until the person clicks.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        if (DialogWindow* beneath = windowOf(**it)) {
            if (beneath->isVisible()) {
                beneath->activateWindow();
            }
            return;
        }
    }
}

void DrawnView::nextInput(CDialog& dialog) {
    DialogWindow& w = window(dialog);
    w.sync();
    if (!w.isVisible()) {
        w.show();
        w.activateWindow();
        w.sync();  // the focus, now that the window can hold it
    }
    w.setProperty("waiting", true);  // what a test's simulated person waits for
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w.setProperty("waiting", false);
    if (m_error) {
        std::exception_ptr error = m_error;
        m_error = nullptr;
        std::rethrow_exception(error);
    }
}

void DrawnView::syncAll() {
    for (auto& entry : m_windows) {
        entry.second->sync();
    }
}

void DrawnView::keep(std::exception_ptr error) {
    if (!m_error) {
        m_error = error;
    }
}

int DrawnView::messageBox(const std::string& text, const std::string& caption, UINT type) {
    syncAll();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            icon = QMessageBox::Critical;
            break;
        case MB_ICONQUESTION:
            icon = QMessageBox::Question;
            break;
        case MB_ICONEXCLAMATION:
            icon = QMessageBox::Warning;
            break;
        case MB_ICONINFORMATION:
            icon = QMessageBox::Information;
            break;
        default:
            break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case MB_YESNO:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        case MB_YESNOCANCEL:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        default:
            break;
    }
    QWidget* parent = nullptr;
    if (CDialog* active = mfcmodal::activeDialog()) {
        parent = windowOf(*active);
    }
    // As a message box without a caption is titled: the program's name.
    const QString title =
        caption.empty() ? QCoreApplication::applicationName() : QString::fromStdString(caption);
    QMessageBox box(icon, title, QString::fromStdString(text), buttons, parent);
    box.setObjectName("messageBox");
    // Wide enough for the title in a window manager's bar, beside its icon and three
    // buttons (each about as wide as the bar is high): a short text made the box so narrow
    // that the bar cut the title.
    QFont bold = box.font();
    bold.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(QFontMetrics(bold).horizontalAdvance(title) + 4 * bar, 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    const int answer = box.exec();
    activateInnermost();
    switch (answer) {
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Ok:
            return IDOK;
        default:  // closed without a button: as Escape
            return (type & MB_TYPEMASK) == MB_YESNO ? IDNO
                   : (type & MB_TYPEMASK) == MB_OK  ? IDOK
                                                    : IDCANCEL;
    }
}

}  // namespace mfc_view

namespace mfc_detail {

mfcmodal::ModalUser* drawnView(std::string& why) {
    return mfc_view::DrawnView::forThisThread(why);
}

}  // namespace mfc_detail

namespace mfcview {

bool start(std::string* why) {
    std::string reason;
    const bool drawn = mfc_view::DrawnView::forThisThread(reason) != nullptr;
    if (why != nullptr) {
        *why = reason;
    }
    return drawn;
}

QWidget* windowOf(const CDialog& dialog) {
    std::string why;
    mfc_view::DrawnView* view = mfc_view::DrawnView::forThisThread(why);
    return view != nullptr ? view->windowOf(dialog) : nullptr;
}

QWidget* controlOf(const CDialog& dialog, int id) {
    std::string why;
    mfc_view::DrawnView* view = mfc_view::DrawnView::forThisThread(why);
    mfc_view::DialogWindow* window = view != nullptr ? view->windowOf(dialog) : nullptr;
    return window != nullptr ? window->control(id) : nullptr;
}

}  // namespace mfcview
