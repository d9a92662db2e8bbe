#pragma once
// The ranking screen. It holds the ranking table: the names in Label1(0..4),
// the score texts in Label2(0..4), first place first, exactly as read.
#include "core/screens.h"
#include "rules/ranking.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

class Form4 : public QDialog {
    Q_OBJECT
public:
    static constexpr ScreenId Id = ScreenId::Form4;
    Form4();
    void Load() {}

    // Files into the table, table into the files.
    void fileread();
    void filesave();
    // Puts a game's score and name into the ranking, read fresh from the
    // files, and saves it. Shows nothing.
    void irekae(qint32 score, const QString& name);

    RankingColumn Names() const;
    RankingColumn Scores() const;
    void SetEntry(int place, const QString& name, const QString& score);

    std::array<QLabel*, 5> Label1{};
    std::array<QLabel*, 5> Label2{};
    QPushButton* Command1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The table, place by place, as the dialog's description.
    void Table_Describe();
    // Whether each file began with a byte-order mark when it was read.
    bool namesBom = false;
    bool scoresBom = false;
};

// RANKING: the ranking freshly read from its files, at the active screen's
// corner, until the player closes it.
void Ranking_Show();
