// The modules the frame's job service runs off the page's thread, by name:
// the same table for the worker's script (jobs-main.js) and for the page
// (main.js), so a job and its run on the page are one module.
import { readTableJob } from './entry/read-job.js';

export const JOBS = { readTable: readTableJob };
