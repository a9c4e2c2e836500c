export { siteApi, websiteReviewsApi } from "./siteApi";
export {
  normaliseReview,
  normaliseReviews,
  normaliseSiteInfo,
  type CustomDomainStatus,
  type ReviewStatus,
  type SiteDnsRecord,
  type SiteEmbedCodes,
  type SiteInfo,
  type WebsiteReview,
} from "./siteInfo";
