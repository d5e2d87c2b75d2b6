#include "instance.h"

#include "captions.h"

namespace offtide {

AfterClaim AfterInstanceClaim(InstanceClaim claim)
{
    switch (claim) {
    case InstanceClaim::First:
    case InstanceClaim::Alone:
        return {true, 0, {}};
    case InstanceClaim::HandedOver:
        return {false, 0, {}};
    case InstanceClaim::NoAnswer:
        break;
    }
    return {false, 1, kInstanceNoAnswerMessage};
}

}  // namespace offtide
