/*
 * Plays sounds by bare file name through one player for the whole process. soundPlayer returns the
 * player a test installed with setSoundPlayer, or else a Qt player made on first use, and
 * PlaySound forwards to it.
 */
#include "sound.h"
#include "files.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

namespace {

class QtSoundPlayer : public SoundPlayer {
public:
    void play(const QString &bareName) override
    {
        const QString path = resolveFile(bareName);
        // The old sound stops before the file check, so a name with no file still silences
        // whatever was playing.
        if (m_effect)
            m_effect->stop();
        if (!QFileInfo::exists(path))
            return;
        // Replacing the pointer destroys the previous effect, so only one effect exists at a time.
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        m_effect->play();
    }
private:
    std::unique_ptr<QSoundEffect> m_effect;
};

SoundPlayer *g_player = nullptr;

} // namespace

SoundPlayer &soundPlayer()
{
    if (g_player)
        return *g_player;
    // Kept for the whole run and never destroyed: it must outlive the application object.
    static QtSoundPlayer *qtPlayer = new QtSoundPlayer;
    return *qtPlayer;
}

void setSoundPlayer(SoundPlayer *player)
{
    g_player = player;
}

void PlaySound(const QString &bareName)
{
    soundPlayer().play(bareName);
}
