#pragma once

// The exchange with the provider's web service: requests, answers and their records.
#include "einvoice/kuzexchange/answers.h"
#include "einvoice/kuzexchange/providerexchange.h"
#include "einvoice/kuzexchange/records.h"
#include "einvoice/kuzexchange/requests.h"
