#pragma once
// Sound: ".wav" files played by bare name, asynchronously; a new sound cuts
// the one playing; a missing file is silent.
#include <QString>
#include <QStringList>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &bareName) = 0;
};

// The player the program uses (Qt Multimedia unless a test installed another).
SoundPlayer &soundPlayer();
// Installs a player (tests); nullptr restores the default. Not owned.
void setSoundPlayer(SoundPlayer *player);
// Shorthand for soundPlayer().play(name).
void PlaySound(const QString &bareName);

// A player that only records what was asked of it.
class RecordingSoundPlayer : public SoundPlayer {
public:
    void play(const QString &bareName) override { played << bareName; }
    QStringList played;
};
