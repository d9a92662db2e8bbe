#include "ranking/form4.h"

#include "core/look.h"
#include "core/module1.h"
#include "core/pictures.h"
#include "core/placement.h"
#include "core/window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The places as the table shows them.
const std::array<QString, 5> Places{QStringLiteral("壱"), QStringLiteral("弐"), QStringLiteral("参"),
                                    QStringLiteral("四"), QStringLiteral("五")};

QLabel* tableLabel(QWidget* parent, const QString& text, Face face, Qt::Alignment align)
{
    auto* label = new QLabel(text, parent);
    // Names are shown exactly as stored, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Face_Font(face, 18, true));
    label->setAlignment(align | Qt::AlignVCenter);
    Art_SetColours(label, Colour_ToQColor(Layout_Green), Colour_ToQColor(Layout_Black));
    return label;
}

} // namespace

Form4::Form4()
    : QDialog(nullptr, Screen_DialogFlags)
{
    Art_DressWindow(this, QStringLiteral("Kelvora-成績表-"), Qt::black);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    const QStringList headings{QStringLiteral("順位"), QStringLiteral("名前"), QStringLiteral("得点")};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(Art_Picture(this, Art_Caption(headings[c], 24), headings[c]), 0, c, Qt::AlignCenter);
    const RankingColumn names = Ranking_DefaultNames();
    const RankingColumn scores = Ranking_DefaultScores();
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(Art_Picture(this, Art_Glyph(Places[i], QSize(30, 30), QColor(0x8a, 0x6d, 0x2b)), Places[i]),
                        i + 1, 0, Qt::AlignCenter);
        Label1[i] = tableLabel(this, names[i], Face::Gothic, Qt::AlignHCenter);
        Label2[i] = tableLabel(this, scores[i], Face::PGothic, Qt::AlignRight);
        Label1[i]->setMinimumWidth(150);
        Label2[i]->setMinimumWidth(110);
        grid->addWidget(Label1[i], i + 1, 1);
        grid->addWidget(Label2[i], i + 1, 2);
    }
    Command1 = new QPushButton(QStringLiteral("Close"), this);
    Command1->setAccessibleName(QStringLiteral("Close"));
    Command1->setDefault(true);
    grid->addWidget(Command1, 6, 0, 1, 3, Qt::AlignHCenter);
    connect(Command1, &QPushButton::clicked, this, [] { Screen_Unload<Form4>(); });
    setFixedSize(sizeHint());
    Table_Describe();
}

// A screen reader reads a dialog's own short labels only when the player
// reviews the screen, never as it opens; the table said as the dialog's
// description is heard as soon as the ranking opens, place by place.
void Form4::Table_Describe()
{
    QStringList said;
    for (int i = 0; i < 5; ++i)
        said << Places[i] + QLatin1Char(' ') + Label1[i]->text() + QLatin1Char(' ') + Label2[i]->text();
    setAccessibleDescription(said.join(QStringLiteral("、")));
}

void Form4::fileread()
{
    RankingFile names, scores;
    bool namesOk = false, scoresOk = false;
    Ranking_ReadBoth(&names, &scores, &namesOk, &scoresOk);
    // A file that could not be read leaves its column as it was.
    if (namesOk) {
        for (int i = 0; i < 5; ++i)
            Label1[i]->setText(names.lines[i]);
        namesBom = names.bom;
    }
    if (scoresOk) {
        for (int i = 0; i < 5; ++i)
            Label2[i]->setText(scores.lines[i]);
        scoresBom = scores.bom;
    }
    Table_Describe();
}

void Form4::filesave()
{
    Ranking_SaveBoth({Names(), namesBom}, {Scores(), scoresBom}, true);
}

void Form4::irekae(qint32 score, const QString& name)
{
    // The global name is put back before saving, so it ends as it began whatever the calls in
    // between do.
    const QString kept = Module1::PlayerName;
    // Without this read a newly made screen would still hold the defaults, and filesave would
    // write those over the stored ranking.
    fileread();
    RankingColumn names = Names(), scores = Scores();
    Ranking_Insert(names, scores, score, name);
    for (int i = 0; i < 5; ++i)
        SetEntry(i, names[i], scores[i]);
    Module1::PlayerName = kept;
    filesave();
}

RankingColumn Form4::Names() const
{
    RankingColumn c;
    for (int i = 0; i < 5; ++i)
        c[i] = Label1[i]->text();
    return c;
}

RankingColumn Form4::Scores() const
{
    RankingColumn c;
    for (int i = 0; i < 5; ++i)
        c[i] = Label2[i]->text();
    return c;
}

void Form4::SetEntry(int place, const QString& name, const QString& score)
{
    Label1[place]->setText(name);
    Label2[place]->setText(score);
    Table_Describe();
}

void Form4::closeEvent(QCloseEvent* event)
{
    // The close box does what Close does.
    event->accept();
    Screen_Unload<Form4>();
}

void Form4::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the ranking like its Close button, and unloads it too.
    if (event->key() == Qt::Key_Escape) {
        Screen_Unload<Form4>();
        // Returning here keeps QDialog from handling Escape as well, after the screen has been
        // unloaded.
        return;
    }
    QDialog::keyPressEvent(event);
}

void Ranking_Show()
{
    Ranking_Check();
    Form4* ranking = Screen_Get<Form4>();
    ranking->fileread();
    Form_BelongToActive(ranking);
    Form_PlaceAtActive(ranking);
    ranking->exec();
}
