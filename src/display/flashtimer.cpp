#include "display/flashtimer.h"

#include "core/clock.h"
#include "display/wakeup.h"

#include <algorithm>

namespace {

// How long before a hand-over the timer wakes to wait out the rest on the
// CPU: longer than the system's wake-up comes late on a loaded machine
// (measured up to about 1 ms), short enough to cost little. Longer was no
// better in a virtual machine: its host stopped a processor that had run
// for a few milliseconds, for up to 3 ms.
constexpr qint64 SpinNs = 1'500'000;
// With an aimer, a tick whose lead comes this long or more before its
// hand-over is aimed once more this long before it, with what has been
// learnt since the lead (the report of a commit made as the round started),
// and its hand-over moved to match.
constexpr qint64 ReaimNs = 20'000'000;

} // namespace

FlashTimer::FlashTimer(QObject* parent)
    : QObject(parent)
    , wakeUp(WakeUp_Make(this))
{
    connect(wakeUp, &WakeUp::Woken, this, [this] { wake(); });
}

FlashTimer::~FlashTimer()
{
    // The system's timers back to their own tick, as stop() would.
    if (active)
        wakeUp->Running(false);
}

QString FlashTimer::Source() const
{
    return wakeUp->Name();
}

void FlashTimer::setInterval(int ms)
{
    period = std::max(0, ms);
    if (active)
        start();
}

void FlashTimer::setLead(int ms, int firstMs)
{
    leadNs = qint64(std::max(0, ms)) * 1'000'000;
    firstLeadNs = qint64(std::max(0, firstMs)) * 1'000'000;
}

void FlashTimer::setAimer(Aimer aim)
{
    aimer = std::move(aim);
}

void FlashTimer::setAnchorLead(int ms)
{
    anchorLeadNs = qint64(std::max(0, ms)) * 1'000'000;
}

void FlashTimer::start()
{
    ++generation;
    if (!active)
        wakeUp->Running(true);
    active = true;
    startNs = Clock_Now();
    index = 1;
    tickHandOver = tickShows = -1;
    armTick(true);
}

void FlashTimer::stop()
{
    ++generation;
    if (active)
        wakeUp->Running(false);
    active = false;
    tickHandOver = tickShows = -1;
    wakeUp->Disarm();
}

int FlashTimer::remainingTime() const
{
    if (!active)
        return -1;
    const qint64 left = deadlineOf(index) - Clock_Now();
    return int(std::max<qint64>(0, (left + 999'999) / 1'000'000));
}

Aim FlashTimer::aimOf(qint64 tick, qint64 notBeforeNs) const
{
    const qint64 deadlineNs = deadlineOf(tick);
    return aimer ? aimer(deadlineNs, tick, notBeforeNs) : Aim{deadlineNs, deadlineNs};
}

void FlashTimer::arm(qint64 wakeNs)
{
    wakeAt = wakeNs;
    wakeUp->Arm(wakeNs);
}

void FlashTimer::armTick(bool first)
{
    const qint64 now = Clock_Now();
    const qint64 lead = first ? firstLeadNs : leadNs;
    plannedHandOver = aimOf(index, now + lead).handOverNs;
    // A tick after a long wait reads the frames anew first: they may have
    // drifted since the last one.
    if (anchorLeadNs > 0 && qint64(period) * 1'000'000 > 4 * anchorLeadNs && plannedHandOver - anchorLeadNs > now) {
        step = Step::Anchor;
        arm(plannedHandOver - anchorLeadNs);
        return;
    }
    step = Step::Prepare;
    arm(plannedHandOver - lead);
}

void FlashTimer::Tick_Now()
{
    const quint64 started = generation;
    const Step was = step;
    tickHandOver = tickShows = Clock_Now();
    step = Step::Present;
    emit timeout(QPrivateSignal());
    if (started == generation)
        emit imminent(QPrivateSignal());
    if (started == generation)
        emit deadline(QPrivateSignal());
    if (started != generation)
        return;  // stopped or started anew by the handler
    tickHandOver = tickShows = -1;
    step = was;
}

void FlashTimer::wake()
{
    if (!active)
        return;
    const quint64 started = generation;
    if (step == Step::Anchor) {
        emit anchoring(QPrivateSignal());
        if (started != generation)
            return;
        // Aimed anew once the anchoring's report has come back.
        step = Step::Replan;
        arm(Clock_Now() + anchorLeadNs / 2);
        return;
    }
    if (step == Step::Replan) {
        const qint64 lead = index == 1 ? firstLeadNs : leadNs;
        plannedHandOver = aimOf(index, Clock_Now() + lead).handOverNs;
        step = Step::Prepare;
        arm(plannedHandOver - lead);
        return;
    }
    if (step == Step::Reaim) {
        // The drawing is ready; only when it is handed over can still move.
        const Aim aim = aimOf(index, Clock_Now() + SpinNs);
        tickHandOver = aim.handOverNs;
        tickShows = aim.showsNs;
        step = Step::Present;
        arm(tickHandOver - SpinNs);
        return;
    }
    if (step == Step::Prepare) {
        // A tick whose next one is already due when the timer wakes is
        // skipped, as a stalled QTimer would not fire twice; the ticks keep
        // their phase.
        const qint64 now = Clock_Now();
        while (period > 0 && deadlineOf(index + 1) - leadNs <= now)
            ++index;
        // The aim once more, with the frames as known now; never so soon
        // that the lead's work could not be done first.
        const Aim aim = aimOf(index, now + (index == 1 ? firstLeadNs : leadNs) / 2);
        tickHandOver = aim.handOverNs;
        tickShows = aim.showsNs;
        step = Step::Present;
        emit timeout(QPrivateSignal());
        if (started != generation)
            return;  // stopped or started anew by the handler
        if (aimer && tickHandOver - Clock_Now() > ReaimNs + SpinNs) {
            step = Step::Reaim;
            arm(tickHandOver - ReaimNs);
            return;
        }
        arm(tickHandOver - SpinNs);
        return;
    }
    emit imminent(QPrivateSignal());
    if (started != generation)
        return;
    // Only the clock is read, with no pause instruction between readings:
    // in a virtual machine, on processors that catch a run of pauses as a
    // guest waiting on a lock, the host handed this processor to another
    // one now and then, and numbers came later than without it.
    while (Clock_Now() < tickHandOver) {
    }
    emit deadline(QPrivateSignal());
    if (started != generation)
        return;
    tickHandOver = tickShows = -1;
    ++index;
    armTick(false);
}
