// The requests that change only the character's posture: stance, sitting and standing, the lock into the busy
// state and a plain motion.
#include <algorithm>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
constexpr std::uint32_t JOB_MOTION_STAT = 99;
constexpr std::uint32_t MOTION_TRANSFORMED_MS = 800;
constexpr std::uint32_t MOTION_SHORTENED_MS = 300;
// The after-attack slow-down of a motion made while walking, by what the character is.
constexpr std::uint32_t SLOWDOWN_RIDING_MS = 167;
constexpr std::uint32_t SLOWDOWN_TRANSFORMED_MS = 134;
constexpr std::uint32_t SLOWDOWN_GROUP0_MS = 67;
constexpr std::uint32_t SLOWDOWN_OTHER_MS = 134;
} // namespace

// Takes any value without a check and tells only the others; the character itself gets no answer
// from here.
void cPlayerStates::SetStance(std::uint8_t value)
{
    mExr.stance = value;
    const MsgPlayerWordByte notice{{NM_PLAYER, NM_PLAYER_STANCE_NOTICE}, mPlayer.GetObjectId(), value};
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
}

// The character is answered either way, the others hear only of a change that took place. Sitting
// down needs conditions 3 and 4 both at 0; standing up works only from the sitting state.
bool cPlayerStates::SitOrStand(bool sit)
{
    bool done = false;
    if (sit)
        done = mPlayer.mConditions[3] == 0 && mPlayer.mConditions[4] == 0 && ChangeState(ePLAYER_STATE_SITDOWN, 0);
    else
        done = mExr.state == ePLAYER_STATE_SITDOWN && ChangeState(eOBJECT_STATE_IDLE, 0);
    // Read after the attempted change, so a refused request still reports the posture the
    // character really has.
    const std::uint8_t seated = mExr.state == ePLAYER_STATE_SITDOWN ? 1 : 0;
    const std::uint32_t result = done ? 0 : static_cast<std::uint32_t>(ePlayerRefusal::Refused);
    const MsgPlayerWordByte answer{{NM_PLAYER, NM_PLAYER_SIT_RESULT}, result, seated};
    mPlayer.SendSelf(&answer, sizeof(answer));
    if (done)
    {
        const MsgPlayerWordByte notice{{NM_PLAYER, NM_PLAYER_SIT_NOTICE}, mPlayer.GetObjectId(), seated};
        mPlayer.SendAroundExcept(&notice, sizeof(notice));
    }
    return done;
}

// Only an idle character or one picking up an item can be locked, and not during a trial.
std::uint32_t cPlayerStates::LockRequest()
{
    if (IsRequestRejection() || mPlayer.mTrial.IsTrialRunning() ||
        (mExr.state != eOBJECT_STATE_IDLE && mExr.state != ePLAYER_STATE_ITEMPICK))
        return static_cast<std::uint32_t>(ePlayerRefusal::Refused);
    // A refused stop still leaves the character locked.
    ChangeState(eOBJECT_STATE_STOP, 0);
    mExr.stopState = eSTOP_BUSY;
    mRejection = eREJECTION_LOCK;
    return 0;
}

bool cPlayerStates::Motion()
{
    const std::uint32_t now = PlayerNow();
    // Copied before the character is made to stand up, so the tests below see the state in which
    // the motion began.
    const std::uint8_t state = mExr.state;
    const bool free = state == eOBJECT_STATE_IDLE || state == eOBJECT_STATE_MOVE ||
                      state == ePLAYER_STATE_SITDOWN || state == ePLAYER_STATE_ITEMPICK;
    if (IsBusy(now) || !free)
    {
        const MsgHead refused{NM_PLAYER, NM_PLAYER_MOTION_REFUSED};
        mPlayer.SendSelf(&refused, sizeof(refused));
        return false;
    }
    if (state == ePLAYER_STATE_SITDOWN)
        ChangeState(eOBJECT_STATE_IDLE, 0);
    const MsgPlayerWord notice{{NM_PLAYER, NM_PLAYER_MOTION}, mPlayer.GetObjectId()};
    mPlayer.SendAround(&notice, sizeof(notice));
    const bool transformed = mExr.chgMonsterIdx != 0;
    // A job motion of 1000 ms keeps the character busy for 700. At 300 or less the result is 0, as
    // the unsigned subtraction would otherwise wrap to a huge time.
    mBusyUntil = now + (transformed ? MOTION_TRANSFORMED_MS
                                    : (mJobMotionTime > MOTION_SHORTENED_MS ? mJobMotionTime - MOTION_SHORTENED_MS : 0));
    if (state == eOBJECT_STATE_MOVE)
    {
        // Riding outranks a transformation, which outranks the class group: a transformed rider
        // gets 167 ms, not 134.
        std::uint32_t slowDown = mPlayer.mCharacter.classGroup == 0 ? SLOWDOWN_GROUP0_MS : SLOWDOWN_OTHER_MS;
        if (mExr.vehicleIdx != 0)
            slowDown = SLOWDOWN_RIDING_MS;
        else if (transformed)
            slowDown = SLOWDOWN_TRANSFORMED_MS;
        // Takes the moment, not the duration, hence the addition of now.
        mPlayer.mMovement.StartSlowDown(now + slowDown);
    }
    return true;
}

// Stores the time that Motion reads, so it has to run again when the job changes. Without a table,
// or with a base of 0 or less, the time is 0 and an untransformed motion adds no busy time.
void cPlayerStates::SetJobStatusBase()
{
    const cStatusTable* status = STATUSTABLE;
    const float motion = status != nullptr ? status->GetStatusExtBase(JOB_MOTION_STAT, mPlayer.mCharacter.job) : 0.0f;
    mJobMotionTime = motion > 0.0f ? static_cast<std::uint32_t>(motion) : 0;
}

void cPlayer::SendAroundExcept(const void* payload, std::size_t length)
{
    SendToPlayersAround(*this, true, payload, length);
}
