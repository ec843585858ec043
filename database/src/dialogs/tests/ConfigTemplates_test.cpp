// Every template drawn: each dialog opened the way a person opens it, rendered to a
// PNG in the build tree (DRAWN_DIR/<template>.png), and its geometry checked on the
// widgets themselves.
#include "ConfigTemplates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <set>
#include <string>
#include <vector>

#include "ConfigFixture.h"
#include "DrawnPerson.h"

namespace {

using dbtest::ConfigTest;

// The offscreen display is chosen in the constructor, before any dialog of the test is built.
class DrawnTemplateTest : public ConfigTest {
  protected:
    DrawnTemplateTest() { drawn::useOffscreenDisplay(); }
};

// The caption as drawn: the mnemonic's marker is not.
QString shown(QString text) {
    // A single & is dropped while && keeps one &: "&Point Map ..." becomes "Point Map ..." and
    // "A&&B" becomes "A&B".
    return text.remove(QRegularExpression("&(?!&)"));
}

// The base units of the dialog's font: the mean width of the letters (rounded) and
// the line height.
QSize baseUnits(const QWidget& window) {
    QFontMetrics metrics(window.font());
    // The 52 letters of both cases are measured once and divided: an advance of 336 pixels gives a
    // mean of 6.46, which the + 0.5 rounds to 6.
    const double mean =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    return QSize(static_cast<int>(mean + 0.5), metrics.height());
}

struct Size {
    unsigned id;
    int width;  // dialog units
    int height;
};

// Renders the window and checks the template's size and its controls' places.
void checkDrawn(QWidget& window, const Size& size) {
    const std::string id = std::to_string(size.id);
    QDir().mkpath(DRAWN_DIR);
    const QString file = QString::fromStdString(std::string(DRAWN_DIR) + "/" + id + ".png");
    // The picture is saved and read back, so the PNG on disk must have the window's own size.
    const QPixmap picture = window.grab();
    EXPECT_TRUE(picture.save(file, "PNG")) << id;
    EXPECT_EQ(QImage(file).size(), window.size()) << id;

    const QSize base = baseUnits(window);
    // A dialog unit is a quarter of the base width and an eighth of the line height: 212 units at
    // a base width of 6 make 318 pixels, and 150 units at a height of 16 make 300.
    const double width = size.width * base.width() / 4.0;
    if (auto* table = window.findChild<QTableWidget*>()) {
        // A list dialog widens until its list shows every column, and no further.
        int columns = 0;
        for (int k = 0; k < table->columnCount(); ++k) {
            columns += table->columnWidth(k);
        }
        // A list dialog may be wider than its template but not narrower, with a pixel of rounding;
        // all its columns must fit the list's viewport.
        EXPECT_GE(window.width(), width - 1.0) << id;
        EXPECT_LE(columns, table->viewport()->width()) << id;
        // Only when widened: the room left beside the columns is at most a vertical scroll bar's
        // width plus a pixel, so the dialog grew no more than the columns needed.
        if (window.width() > width + 1.0) {
            EXPECT_LE(table->viewport()->width() - columns,
                      table->verticalScrollBar()->sizeHint().width() + 1)
                << id;
        }
    } else {
        // Every other dialog keeps its template width to within a pixel.
        EXPECT_NEAR(window.width(), width, 1.0) << id;
    }
    EXPECT_NEAR(window.height(), size.height * base.height() / 8.0, 1.0) << id;

    std::vector<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only direct children whose object name reads as a whole number, the control ids, and
        // that are visible in the window are checked; other children are skipped.
        bool number = false;
        child->objectName().toInt(&number);
        if (number && child->isVisibleTo(&window)) {
            controls.push_back(child);
        }
    }
    EXPECT_GE(controls.size(), 4u) << id;
    const QRect inside = window.rect();
    for (QWidget* c : controls) {
        const std::string name = id + "/" + c->objectName().toStdString();
        EXPECT_TRUE(inside.contains(c->geometry())) << name << " lies outside its dialog";
        const QFontMetrics metrics(c->font());
        if (auto* button = qobject_cast<QPushButton*>(c)) {
            // A button needs its caption plus 8 pixels across and the line height plus 4 down; a
            // group box below needs its title plus 16; a label just its text.
            EXPECT_LE(metrics.horizontalAdvance(shown(button->text())) + 8, c->width()) << name;
            EXPECT_LE(metrics.height() + 4, c->height()) << name;
        } else if (auto* label = qobject_cast<QLabel*>(c)) {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), c->width()) << name;
            EXPECT_LE(metrics.height(), c->height()) << name;
        } else if (auto* group = qobject_cast<QGroupBox*>(c)) {
            EXPECT_LE(metrics.horizontalAdvance(shown(group->title())) + 16, c->width()) << name;
        }
    }
    for (std::size_t a = 0; a < controls.size(); ++a) {
        for (std::size_t b = a + 1; b < controls.size(); ++b) {
            const QRect ra = controls[a]->geometry();
            const QRect rb = controls[b]->geometry();
            // Two controls may overlap only when one is a group box that fully contains the other;
            // any other overlap fails.
            if (!ra.intersects(rb)) {
                continue;
            }
            const bool nested = (qobject_cast<QGroupBox*>(controls[a]) && ra.contains(rb)) ||
                                (qobject_cast<QGroupBox*>(controls[b]) && rb.contains(ra));
            EXPECT_TRUE(nested) << id << ": " << controls[a]->objectName().toStdString()
                                << " and " << controls[b]->objectName().toStdString()
                                << " overlap";
        }
    }
}

TEST_F(DrawnTemplateTest, EveryTemplateIsDrawnInsideItsDialogWithoutOverlaps) {
    loadConfig();  // the built-in models (no phase) and Bracket (a phase, two points)
    // One sensor is set so that the sensor list opens with a row.
    copy_string(sensor_info.name, "LMI-1");
    sensor_info_count = 1;
    // Template sizes in dialog units, one per template that the script below opens; each must be
    // checked once.
    const Size sizes[] = {
        {IDD_MODEL_LIST, 410, 207}, {IDD_MODIFY_MODEL, 212, 150}, {IDD_ADD_MODEL, 212, 151},
        {IDD_PHASE_LIST, 410, 206}, {IDD_ADD_PHASE, 212, 103},    {IDD_MODIFY_PHASE, 212, 103},
        {IDD_POINT_MAP, 410, 206},  {IDD_ADD_POINT_MAP, 177, 82}, {IDD_POINT_LIST, 410, 206},
        {IDD_MODIFY_POINT, 212, 209}, {IDD_ADD_POINT, 212, 209},  {IDD_SENSOR_LIST, 231, 133},
    };
    std::set<unsigned> checked;
    // check returns a handler for one template: it keeps the id by value and reaches sizes and
    // checked by reference, both of which live until the test ends.
    auto check = [&](unsigned templateId) {
        return [&, templateId](QWidget& window) {
            for (const Size& size : sizes) {
                if (size.id == templateId) {
                    checkDrawn(window, size);
                    checked.insert(templateId);
                }
            }
        };
    };
    auto escape = [](QWidget& window) { QTest::keyClick(&window, Qt::Key_Escape); };
    // both checks the dialog and then presses Escape to close it, for dialogs the script goes no
    // further into.
    auto both = [&](unsigned templateId) {
        auto first = check(templateId);
        return [first, escape](QWidget& window) {
            first(window);
            escape(window);
        };
    };
    drawn::Person person;
    // The steps are chained in the order the dialogs come up: each names the template it expects
    // and what is done there, and each Escape walks back to the dialog that opened the one closed.
    person.at(IDD_MODEL_LIST, check(IDD_MODEL_LIST))
        .at(IDD_MODEL_LIST, [](QWidget& w) { drawn::click(w, ID_ADD); })
        .at(IDD_ADD_MODEL, both(IDD_ADD_MODEL))
        .at(IDD_MODEL_LIST, [](QWidget& w) { drawn::clickRow(w, ID_LIST, "Bracket", true); })
        .at(IDD_MODIFY_MODEL, both(IDD_MODIFY_MODEL))
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                // Bracket has a phase, Run, which the following steps open from the phase list.
                drawn::clickRow(w, ID_LIST, "Bracket");
                drawn::click(w, ID_PHASE);
            })
        .at(IDD_PHASE_LIST, check(IDD_PHASE_LIST))
        .at(IDD_PHASE_LIST, [](QWidget& w) { drawn::clickRow(w, ID_LIST, "Run", true); })
        .at(IDD_MODIFY_PHASE, both(IDD_MODIFY_PHASE))
        .at(IDD_PHASE_LIST, [](QWidget& w) { drawn::click(w, ID_PHASE); })  // "&Point Map ..."
        .at(IDD_POINT_MAP, check(IDD_POINT_MAP))
        .at(IDD_POINT_MAP, [](QWidget& w) { drawn::click(w, ID_MAP_ADD); })
        .at(IDD_ADD_POINT_MAP, both(IDD_ADD_POINT_MAP))
        .at(IDD_POINT_MAP, escape)
        .at(IDD_PHASE_LIST, escape)
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                // Bracket is chosen again for its points; P10 is one of them.
                drawn::clickRow(w, ID_LIST, "Bracket");
                drawn::click(w, ID_POINT);
            })
        .at(IDD_POINT_LIST, check(IDD_POINT_LIST))
        .at(IDD_POINT_LIST, [](QWidget& w) {
            drawn::clickRow(w, ID_LIST, "P10");
            drawn::click(w, ID_MODIFY);
        })
        .at(IDD_MODIFY_POINT, both(IDD_MODIFY_POINT))
        .at(IDD_POINT_LIST, [](QWidget& w) { drawn::click(w, ID_ADD); })
        .at(IDD_ADD_POINT, check(IDD_ADD_POINT))
        .at(IDD_ADD_POINT, [](QWidget& w) { drawn::click(w, ID_SENSOR_LIST_BUTTON); })
        .at(IDD_SENSOR_LIST, both(IDD_SENSOR_LIST))
        .at(IDD_ADD_POINT, escape)
        .at(IDD_POINT_LIST, escape)
        .at(IDD_MODEL_LIST, [](QWidget& w) {
            drawn::clickRow(w, ID_LIST, "DefaultScan");  // no phase yet
            drawn::click(w, ID_PHASE);
        })
        .at(IDD_PHASE_LIST, [](QWidget& w) { drawn::click(w, ID_ADD); })
        .at(IDD_ADD_PHASE, both(IDD_ADD_PHASE))
        .at(IDD_PHASE_LIST, escape)
        .at(IDD_MODEL_LIST, escape);
    // start arms the script before the dialogs run; run_config_dialog must then return 0, left()
    // counts steps never reached, and checked must hold every template of sizes.
    person.start();
    EXPECT_EQ(run_config_dialog(), 0);
    EXPECT_EQ(person.left(), 0u);
    EXPECT_EQ(checked.size(), std::size(sizes));
}

}  // namespace
