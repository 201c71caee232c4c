// The entry of the job service's worker script: the page build bundles it
// on its own and writes its source into the page as __JOB_WORKER__.
import { serveJobs } from './frame/job-worker.js';
import { JOBS } from './jobs-list.js';

serveJobs(JOBS);
