// The entry of the job service's script: the page build bundles it on its
// own and writes its source into the page as __JOB_WORKER__. In a worker it
// serves the jobs; run on the page (the job service's here()) it hands the
// same modules over, so there is one copy of them and both run the same.
/* global WorkerGlobalScope */
import { serveJobs } from './frame/job-worker.js';
import { JOBS } from './jobs-list.js';
import { HERE_KEY } from './frame/jobs.js';

if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) serveJobs(JOBS);
else globalThis[HERE_KEY] = JOBS;
